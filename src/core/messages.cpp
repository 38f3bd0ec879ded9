#include "messages.h"

#include <algorithm>
#include <array>

namespace klb {

namespace {

constexpr std::array entries{
    Messages::Entry{Message::exported, u"已导出功德记录"},
    Messages::Entry{Message::exportFailed, u"导出失败：%1"},
    Messages::Entry{Message::imported, u"已导入 %1 天，共 %2 次"},
    Messages::Entry{Message::importEmpty, u"没有可导入的记录"},
    Messages::Entry{Message::importFailed, u"导入失败：%1"},
    Messages::Entry{Message::importBusy, u"正在导入或导出，请稍候"},
    Messages::Entry{Message::restored, u"已恢复到 %1 的记录"},
    Messages::Entry{Message::restoredKept, u"已恢复到%1"},
    Messages::Entry{Message::restoreFailed, u"恢复失败：%1"},
    Messages::Entry{Message::restoreLeftovers, u"上次从备份恢复时被打断了，留下的记录已列在统计页的“从备份恢复”中。"},
    Messages::Entry{Message::recordUnreadable, u"无法读取功德记录（%1）。计数照常进行，原文件保持原样。"},
    Messages::Entry{Message::recordUnsaved,
                    u"功德记录暂时无法保存（%1）。新的功德先记在内存中，可以保存时会自动写入。"},
    Messages::Entry{Message::csvLine, u"第 %1 行：%2"},
    Messages::Entry{Message::csvShape, u"应为“日期,次数”，如 2026-12-17,108"},
    Messages::Entry{Message::csvInFuture, u"%1 在今天之后"},
    Messages::Entry{Message::csvBefore1900, u"%1 早于 1900 年"},
    Messages::Entry{Message::csvNegative, u"次数不能是负数"},
    Messages::Entry{Message::csvTooMany, u"一天超过 %1 次"},
    Messages::Entry{Message::csvTooBig, u"文件超过 10 MiB，不是导出的记录"},
    Messages::Entry{Message::csvBinary, u"这是二进制文件，不是 CSV"},
    Messages::Entry{Message::csvNotUtf8, u"文件不是 UTF-8 文本"},
    Messages::Entry{Message::autoKnockOn, u"已开启自动叩灵板"},
    Messages::Entry{Message::autoKnockOff, u"已关闭自动叩灵板"},
    Messages::Entry{Message::goalMet, u"今日目标已圆满"},
    Messages::Entry{Message::roundDone, u"圆满一轮"},
    Messages::Entry{Message::shortcutInvalid, u"组合键无效，请输入如 Ctrl+Alt+K"},
    Messages::Entry{Message::meritUnreadable, u"未能读取已保存的功德，文件未作任何改动。"},
    Messages::Entry{Message::meritSetAsideFailed, u"未能另存无法读取的文件，未作任何改动。"},
    Messages::Entry{Message::meritNotSaving, u"功德照常计数，但暂时无法保存。"},
    Messages::Entry{Message::noBrowser, u"无法打开链接：没有找到浏览器"},
    Messages::Entry{Message::soundUnavailable, u"声音设备不可用"},
};

constexpr std::array kindEntries{
    Messages::KindEntry{ErrorKind::diskFull, u"磁盘已满"},
    Messages::KindEntry{ErrorKind::noReadPermission, u"没有读取权限"},
    Messages::KindEntry{ErrorKind::noWritePermission, u"没有写入权限"},
    Messages::KindEntry{ErrorKind::readOnlyDisk, u"磁盘是只读的"},
    Messages::KindEntry{ErrorKind::notFound, u"文件不存在"},
    Messages::KindEntry{ErrorKind::folderNotFound, u"文件夹不存在"},
    Messages::KindEntry{ErrorKind::notAFile, u"不是普通文件"},
    Messages::KindEntry{ErrorKind::tooBig, u"文件太大"},
    Messages::KindEntry{ErrorKind::damaged, u"文件已损坏"},
    Messages::KindEntry{ErrorKind::newerVersion, u"由更新版本的叩灵板写入"},
    Messages::KindEntry{ErrorKind::notReadYet, u"记录尚未读完，请稍后再试"},
    Messages::KindEntry{ErrorKind::busy, u"上一次操作还在进行，请稍后再试"},
    Messages::KindEntry{ErrorKind::ioError, u"磁盘读写出错"},
    Messages::KindEntry{ErrorKind::other, u"发生未知错误"},
};

} // namespace

QString Messages::text(Message message)
{
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [message](const Entry& entry) { return entry.message == message; });
    return it == entries.end() ? QString() : QString::fromUtf16(it->text);
}

QString Messages::of(ErrorKind kind)
{
    const auto it = std::find_if(kindEntries.begin(), kindEntries.end(),
                                 [kind](const KindEntry& entry) { return entry.kind == kind; });
    return it == kindEntries.end() ? QString() : QString::fromUtf16(it->text);
}

std::span<const Messages::Entry> Messages::all()
{
    return entries;
}

std::span<const Messages::KindEntry> Messages::kinds()
{
    return kindEntries;
}

} // namespace klb
