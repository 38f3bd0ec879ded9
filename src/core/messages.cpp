/*
 * Looks up the wording for a message or an error kind in two constant tables and translates it at
 * the moment of asking. Each row pairs an enum value with its source text, which is both the
 * translation key and what is shown when no translation is installed. text() and of() search their
 * table and hand the match to Qt; all() and kinds() expose the same rows untranslated.
 * Placeholders such as %1 come back unfilled, for the caller to replace.
 */
#include "messages.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace klb {

namespace {

// QT_TRANSLATE_NOOP leaves the literal as it is and only marks it for lupdate under the context
// klb, so the table can be constexpr and still be translated later. A row is found by its enum
// value, not its position, so the order is free, but a value without a row compiles and yields an
// empty string. Placeholders are filled by number: arg(3).arg(324) on the text of imported gives 3
// days and 324 times, even where a translation puts %2 first.
constexpr std::array entries{
    Messages::Entry{Message::exported, QT_TRANSLATE_NOOP("klb", "已导出功德记录")},
    Messages::Entry{Message::exportFailed, QT_TRANSLATE_NOOP("klb", "导出失败：%1")},
    Messages::Entry{Message::imported, QT_TRANSLATE_NOOP("klb", "已导入 %1 天，共 %2 次")},
    Messages::Entry{Message::importEmpty, QT_TRANSLATE_NOOP("klb", "没有可导入的记录")},
    Messages::Entry{Message::importFailed, QT_TRANSLATE_NOOP("klb", "导入失败：%1")},
    Messages::Entry{Message::importBusy, QT_TRANSLATE_NOOP("klb", "正在导入或导出，请稍候")},
    Messages::Entry{Message::restored, QT_TRANSLATE_NOOP("klb", "已恢复到 %1 的记录")},
    Messages::Entry{Message::restoredKept, QT_TRANSLATE_NOOP("klb", "已恢复到%1")},
    Messages::Entry{Message::restoreFailed, QT_TRANSLATE_NOOP("klb", "恢复失败：%1")},
    Messages::Entry{Message::restoreLeftovers,
                    QT_TRANSLATE_NOOP("klb", "上次从备份恢复时被打断了，留下的记录已列在统计页的“从备份恢复”中。")},
    Messages::Entry{Message::recordUnreadable,
                    QT_TRANSLATE_NOOP("klb", "无法读取功德记录（%1）。计数照常进行，原文件保持原样。")},
    Messages::Entry{
        Message::recordUnsaved,
        QT_TRANSLATE_NOOP("klb", "功德记录暂时无法保存（%1）。新的功德先记在内存中，可以保存时会自动写入。")},
    Messages::Entry{Message::csvLine, QT_TRANSLATE_NOOP("klb", "第 %1 行：%2")},
    Messages::Entry{Message::csvShape, QT_TRANSLATE_NOOP("klb", "应为“日期,次数”，如 2026-12-17,108")},
    Messages::Entry{Message::csvInFuture, QT_TRANSLATE_NOOP("klb", "%1 在今天之后")},
    Messages::Entry{Message::csvBefore1900, QT_TRANSLATE_NOOP("klb", "%1 早于 1900 年")},
    Messages::Entry{Message::csvNegative, QT_TRANSLATE_NOOP("klb", "次数不能是负数")},
    Messages::Entry{Message::csvTooMany, QT_TRANSLATE_NOOP("klb", "一天超过 %1 次")},
    Messages::Entry{Message::csvTooBig, QT_TRANSLATE_NOOP("klb", "文件超过 10 MiB，不是导出的记录")},
    Messages::Entry{Message::csvBinary, QT_TRANSLATE_NOOP("klb", "这是二进制文件，不是 CSV")},
    Messages::Entry{Message::csvNotUtf8, QT_TRANSLATE_NOOP("klb", "文件不是 UTF-8 文本")},
    Messages::Entry{Message::csvShapeNamed, QT_TRANSLATE_NOOP("klb", "应为“日期,功课,次数”，如 2026-12-17,念佛,108")},
    Messages::Entry{Message::csvPracticeName, QT_TRANSLATE_NOOP("klb", "功课名称应为 1 到 20 个字，不含控制字符")},
    Messages::Entry{Message::csvTooManyPractices, QT_TRANSLATE_NOOP("klb", "导入后功课将超过 %1 个，未导入任何记录")},
    Messages::Entry{Message::practicesAtMost, QT_TRANSLATE_NOOP("klb", "功课最多 %1 项")},
    Messages::Entry{Message::practiceNameUnusable, QT_TRANSLATE_NOOP("klb", "功课名称“%1”不可用")},
    Messages::Entry{Message::autoKnockOn, QT_TRANSLATE_NOOP("klb", "已开启自动叩灵板")},
    Messages::Entry{Message::autoKnockOff, QT_TRANSLATE_NOOP("klb", "已关闭自动叩灵板")},
    Messages::Entry{Message::goalMet, QT_TRANSLATE_NOOP("klb", "今日目标已圆满")},
    Messages::Entry{Message::roundDone, QT_TRANSLATE_NOOP("klb", "圆满一轮")},
    Messages::Entry{Message::shortcutInvalid, QT_TRANSLATE_NOOP("klb", "组合键无效，请输入如 Ctrl+Alt+K")},
    Messages::Entry{Message::meritUnreadable, QT_TRANSLATE_NOOP("klb", "未能读取已保存的功德，文件未作任何改动。")},
    Messages::Entry{Message::meritSetAsideFailed, QT_TRANSLATE_NOOP("klb", "未能另存无法读取的文件，未作任何改动。")},
    Messages::Entry{Message::meritNotSaving, QT_TRANSLATE_NOOP("klb", "功德照常计数，但暂时无法保存。")},
    Messages::Entry{Message::noBrowser, QT_TRANSLATE_NOOP("klb", "无法打开链接：没有找到浏览器")},
    Messages::Entry{Message::soundUnavailable, QT_TRANSLATE_NOOP("klb", "声音设备不可用")},
    Messages::Entry{Message::soundRefused, QT_TRANSLATE_NOOP("klb", "未能选用这个声音文件：%1。原来的声音保持不变。")},
    Messages::Entry{Message::soundTooBig, QT_TRANSLATE_NOOP("klb", "文件超过 50 MiB")},
    Messages::Entry{Message::soundTooLong, QT_TRANSLATE_NOOP("klb", "声音超过 10 分钟")},
    Messages::Entry{Message::soundKnockTooLong, QT_TRANSLATE_NOOP("klb", "叩击声不能超过 2 秒")},
    Messages::Entry{Message::soundBellTooLong, QT_TRANSLATE_NOOP("klb", "圆满铃声不能超过 30 秒")},
    Messages::Entry{Message::soundNotAudio, QT_TRANSLATE_NOOP("klb", "不是能播放的声音文件")},
    Messages::Entry{Message::soundNotKept, QT_TRANSLATE_NOOP("klb", "无法保存它的副本（%1）")},
    Messages::Entry{Message::soundTaken, QT_TRANSLATE_NOOP("klb", "已选用%1：%2")},
    Messages::Entry{Message::soundKeptLost, QT_TRANSLATE_NOOP("klb", "无法再读取所选的%1，已改用默认声音。")},
    Messages::Entry{Message::syncFolderProblem,
                    QT_TRANSLATE_NOOP("klb", "同步文件夹暂时用不了（%1），计数照常保存在本机。")},
    Messages::Entry{Message::syncFileSkipped, QT_TRANSLATE_NOOP("klb", "同步文件夹里的 %1 读不了（%2），已跳过。")},
    Messages::Entry{Message::resetDone, QT_TRANSLATE_NOOP("klb", "已重置")},
    Messages::Entry{Message::undoAction, QT_TRANSLATE_NOOP("klb", "撤销")},
    Messages::Entry{Message::resetUndone, QT_TRANSLATE_NOOP("klb", "已撤销重置")},
    Messages::Entry{Message::knockTakenBack, QT_TRANSLATE_NOOP("klb", "已撤销上一次叩击")},
    Messages::Entry{Message::stillInTray, QT_TRANSLATE_NOOP("klb", "叩灵板仍在托盘中运行")},
    Messages::Entry{Message::reminderTitle, QT_TRANSLATE_NOOP("klb", "今日功课")},
    Messages::Entry{Message::reminderBody, QT_TRANSLATE_NOOP("klb", "今天还没有叩完，来叩几下吧。")},
    Messages::Entry{Message::reminderKnock, QT_TRANSLATE_NOOP("klb", "叩一下")},
    Messages::Entry{Message::reminderOpen, QT_TRANSLATE_NOOP("klb", "打开")},
};

// Worded as short phrases rather than full sentences, so that one can stand in for %1 in a
// message: diskFull put into exportFailed reads 导出失败：磁盘已满. ErrorKind::none has no row here, while
// other has one of its own; it is not a fallback for a kind without a row.
constexpr std::array kindEntries{
    Messages::KindEntry{ErrorKind::diskFull, QT_TRANSLATE_NOOP("klb", "磁盘已满")},
    Messages::KindEntry{ErrorKind::noReadPermission, QT_TRANSLATE_NOOP("klb", "没有读取权限")},
    Messages::KindEntry{ErrorKind::noWritePermission, QT_TRANSLATE_NOOP("klb", "没有写入权限")},
    Messages::KindEntry{ErrorKind::readOnlyDisk, QT_TRANSLATE_NOOP("klb", "磁盘是只读的")},
    Messages::KindEntry{ErrorKind::notFound, QT_TRANSLATE_NOOP("klb", "文件不存在")},
    Messages::KindEntry{ErrorKind::folderNotFound, QT_TRANSLATE_NOOP("klb", "文件夹不存在")},
    Messages::KindEntry{ErrorKind::notAFile, QT_TRANSLATE_NOOP("klb", "不是普通文件")},
    Messages::KindEntry{ErrorKind::tooBig, QT_TRANSLATE_NOOP("klb", "文件太大")},
    Messages::KindEntry{ErrorKind::damaged, QT_TRANSLATE_NOOP("klb", "文件已损坏")},
    Messages::KindEntry{ErrorKind::newerVersion, QT_TRANSLATE_NOOP("klb", "由更新版本的叩灵板写入")},
    Messages::KindEntry{ErrorKind::notReadYet, QT_TRANSLATE_NOOP("klb", "记录尚未读完，请稍后再试")},
    Messages::KindEntry{ErrorKind::busy, QT_TRANSLATE_NOOP("klb", "上一次操作还在进行，请稍后再试")},
    Messages::KindEntry{ErrorKind::ioError, QT_TRANSLATE_NOOP("klb", "磁盘读写出错")},
    Messages::KindEntry{ErrorKind::other, QT_TRANSLATE_NOOP("klb", "发生未知错误")},
};

} // namespace

QString Messages::text(Message message)
{
    // A linear search that takes the first match, so a second row for the same message would never
    // be shown.
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [message](const Entry& entry) { return entry.message == message; });
    // The context must be the same klb as in the table's macros, or Qt finds no translation and
    // returns the Chinese source. The result is a finished string: after a change of language it
    // has to be asked for again.
    return it == entries.end() ? QString() : QCoreApplication::translate("klb", it->text);
}

QString Messages::of(ErrorKind kind)
{
    const auto it = std::find_if(kindEntries.begin(), kindEntries.end(),
                                 [kind](const KindEntry& entry) { return entry.kind == kind; });
    // ErrorKind::none ends up at end() and gives an empty string, so a caller that puts the reason
    // into a sentence needs a real error kind in hand.
    return it == kindEntries.end() ? QString() : QCoreApplication::translate("klb", it->text);
}

std::span<const Messages::Entry> Messages::all()
{
    // The span views the static table without copying it, so it stays valid for the whole run. Its
    // texts are the source literals, before translation.
    return entries;
}

std::span<const Messages::KindEntry> Messages::kinds()
{
    // Same lifetime as the span from all(): the rows are constants, and a caller can go through
    // them without knowing how many there are.
    return kindEntries;
}

} // namespace klb
