<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>klb</name>
    <message>
        <source>已导出功德记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已导入 %1 天，共 %2 次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有可导入的记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导入失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在导入或导出，请稍候</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已恢复到 %1 的记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已恢复到%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上次从备份恢复时被打断了，留下的记录已列在统计页的“从备份恢复”中。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法读取功德记录（%1）。计数照常进行，原文件保持原样。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>功德记录暂时无法保存（%1）。新的功德先记在内存中，可以保存时会自动写入。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第 %1 行：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应为“日期,次数”，如 2026-12-17,108</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 在今天之后</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 早于 1900 年</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>次数不能是负数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一天超过 %1 次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件超过 10 MiB，不是导出的记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这是二进制文件，不是 CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件不是 UTF-8 文本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已开启自动叩灵板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已关闭自动叩灵板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>今日目标已圆满</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>圆满一轮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>组合键无效，请输入如 Ctrl+Alt+K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未能读取已保存的功德，文件未作任何改动。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未能另存无法读取的文件，未作任何改动。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>功德照常计数，但暂时无法保存。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法打开链接：没有找到浏览器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>声音设备不可用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有读取权限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁盘是只读的</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件太大</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件已损坏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>由更新版本的叩灵板写入</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>记录尚未读完，请稍后再试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上一次操作还在进行，请稍后再试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁盘读写出错</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发生未知错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>叩一下</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>图标来源</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开图标来源网页</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前功德: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>叩灵板</source>
        <translation>叩靈板</translation>
    </message>
    <message>
        <source>大悲咒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>叩击声</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::AboutPage</name>
    <message>
        <source>关于</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>隐私政策</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>产品官网</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>作者官网</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升级提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>有最新版本 v</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认升级</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::AppearanceSection</name>
    <message>
        <source>外观</source>
        <translation>外觀</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>淺色</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>深色</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>跟隨系統</translation>
    </message>
</context>
<context>
    <name>klb::BackButton</name>
    <message>
        <source>返回</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::BackupList</name>
    <message>
        <source>恢复前的记录（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未完成恢复的副本（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另存的记录（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 的记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复前的记录&#x3000;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未完成恢复的副本&#x3000;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另存的记录&#x3000;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1&#x3000;累计 %2 次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1&#x3000;无法读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在读取备份…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>还没有备份</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择要恢复的备份</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更多备份</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>从备份恢复</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复到 %1？当前记录会另存一份。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复到%1？当前记录会另存一份。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同时恢复当时的功德</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::BarChartView</name>
    <message>
        <source>近 30 天柱状图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24 小时分布图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>今天</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>近 30 天共 %1 次，日均 %2 次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12 时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>23 时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>各时段的功德，最多在 %1 时，共 %2 次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>各时段的功德，尚无记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>所选：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::ChartView</name>
    <message>
        <source>%1: %2 次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>。当前 </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::CsvTransfer</name>
    <message>
        <source>/功德记录-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导入 CSV</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::FloatingMerits</name>
    <message>
        <source>功德 +1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::HeatmapView</name>
    <message>
        <source>近一年热力图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>从 %1 到 %2 共 %3 次，%4 天有记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；颜色由浅到深：%1 次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>、</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1月</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>三</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>五</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::HomeButtons</name>
    <message>
        <source>重置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动叩灵板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>声音</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开启自动叩灵板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭自动叩灵板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开声音</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭声音</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::HomeMenu</name>
    <message>
        <source>功德记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>小木板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::KnockAnywhereStatus</name>
    <message>
        <source>此桌面无法提供任意处叩击；可将说明中的 gdbus 命令设为桌面的快捷键。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 无法使用：需要修饰键加字母、数字、F 键或空格。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>键盘上没有 %1 的按键。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 已被其他程序占用；它释放后将自动启用。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>桌面未允许 %1。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::MiniWoodblock</name>
    <message>
        <source>小木板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回到主窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动叩灵板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭小木板</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::MyHomePage</name>
    <message>
        <source>查看功德记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>您确定要重置功德吗?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::ProgressLine</name>
    <message>
        <source>第 %1 轮 · %2 / %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>今日 %1 / %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::SettingsPage</name>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>声音</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>叩击音量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>诵经音量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每轮圆满时鸣磬</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>计数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>叩击时显示“功德 +1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示自动叩灵板状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>桌面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>托盘图标</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭窗口时留在托盘</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>任意处叩击</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>登录时启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每轮次数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不分轮</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自定义</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自定义每轮次数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每日目标</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不设</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>任意处叩击组合键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录制组合键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>组合键</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::ShortcutEdit</name>
    <message>
        <source>请按下组合键，Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在录制组合键：请按下组合键，Esc 取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::StatsFigures</name>
    <message>
        <source>今日</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本周</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本月</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>累计</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前功德</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连续天数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最长连续</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最多一天</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>记录始于</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 天</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 次，%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>尚无记录</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::StatsPage</name>
    <message>
        <source>功德记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>近一年</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>近 30 天</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24 小时分布</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保留旧记录副本并新建记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>今日目标</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导入 CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清除记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>从备份恢复</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开数据文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>今日 %1 / %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定要清除全部功德记录吗?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::StoreBanner</name>
    <message>
        <source>另存旧文件，重新计数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>把无法读取的文件改名留在原处，功德从零开始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭提示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::TrayIcon</name>
    <message>
        <source>叩一下</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动叩灵板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>声音</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>功德记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>小木板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>叩灵板 · </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>隐藏窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示窗口</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>klb::WoodblockView</name>
    <message>
        <source>叩灵板</source>
        <translation type="unfinished">叩靈板</translation>
    </message>
</context>
</TS>
