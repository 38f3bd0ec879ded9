<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>klb</name>
    <message>
        <source>已导出功德记录</source>
        <translation>已匯出功德記錄</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>匯出失敗：%1</translation>
    </message>
    <message>
        <source>已导入 %1 天，共 %2 次</source>
        <translation>已匯入 %1 天，共 %2 次</translation>
    </message>
    <message>
        <source>没有可导入的记录</source>
        <translation>沒有可匯入的記錄</translation>
    </message>
    <message>
        <source>导入失败：%1</source>
        <translation>匯入失敗：%1</translation>
    </message>
    <message>
        <source>正在导入或导出，请稍候</source>
        <translation>正在匯入或匯出，請稍候</translation>
    </message>
    <message>
        <source>已恢复到 %1 的记录</source>
        <translation>已恢復到 %1 的記錄</translation>
    </message>
    <message>
        <source>已恢复到%1</source>
        <translation>已恢復到%1</translation>
    </message>
    <message>
        <source>恢复失败：%1</source>
        <translation>恢復失敗：%1</translation>
    </message>
    <message>
        <source>上次从备份恢复时被打断了，留下的记录已列在统计页的“从备份恢复”中。</source>
        <translation>上次從備份恢復時被打斷了，留下的記錄已列在統計頁的「從備份恢復」中。</translation>
    </message>
    <message>
        <source>无法读取功德记录（%1）。计数照常进行，原文件保持原样。</source>
        <translation>無法讀取功德記錄（%1）。計數照常進行，原檔案保持原樣。</translation>
    </message>
    <message>
        <source>功德记录暂时无法保存（%1）。新的功德先记在内存中，可以保存时会自动写入。</source>
        <translation>功德記錄暫時無法儲存（%1）。新的功德先記在記憶體中，可以儲存時會自動寫入。</translation>
    </message>
    <message>
        <source>第 %1 行：%2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>应为“日期,次数”，如 2026-12-17,108</source>
        <translation>應為「日期,次數」，如 2026-12-17,108</translation>
    </message>
    <message>
        <source>%1 在今天之后</source>
        <translation>%1 在今天之後</translation>
    </message>
    <message>
        <source>%1 早于 1900 年</source>
        <translation>%1 早於 1900 年</translation>
    </message>
    <message>
        <source>次数不能是负数</source>
        <translation>次數不能是負數</translation>
    </message>
    <message>
        <source>一天超过 %1 次</source>
        <translation>一天超過 %1 次</translation>
    </message>
    <message>
        <source>文件超过 10 MiB，不是导出的记录</source>
        <translation>檔案超過 10 MiB，不是匯出的記錄</translation>
    </message>
    <message>
        <source>这是二进制文件，不是 CSV</source>
        <translation>這是二進位檔案，不是 CSV</translation>
    </message>
    <message>
        <source>文件不是 UTF-8 文本</source>
        <translation>檔案不是 UTF-8 文字</translation>
    </message>
    <message>
        <source>已开启自动叩灵板</source>
        <translation>已開啟自動叩靈板</translation>
    </message>
    <message>
        <source>已关闭自动叩灵板</source>
        <translation>已關閉自動叩靈板</translation>
    </message>
    <message>
        <source>今日目标已圆满</source>
        <translation>今日目標已圓滿</translation>
    </message>
    <message>
        <source>圆满一轮</source>
        <translation>圓滿一輪</translation>
    </message>
    <message>
        <source>组合键无效，请输入如 Ctrl+Alt+K</source>
        <translation>組合鍵無效，請輸入如 Ctrl+Alt+K</translation>
    </message>
    <message>
        <source>未能读取已保存的功德，文件未作任何改动。</source>
        <translation>未能讀取已儲存的功德，檔案未作任何改動。</translation>
    </message>
    <message>
        <source>未能另存无法读取的文件，未作任何改动。</source>
        <translation>未能另存無法讀取的檔案，未作任何改動。</translation>
    </message>
    <message>
        <source>功德照常计数，但暂时无法保存。</source>
        <translation>功德照常計數，但暫時無法儲存。</translation>
    </message>
    <message>
        <source>无法打开链接：没有找到浏览器</source>
        <translation>無法開啟連結：沒有找到瀏覽器</translation>
    </message>
    <message>
        <source>声音设备不可用</source>
        <translation>聲音裝置不可用</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>磁碟已滿</translation>
    </message>
    <message>
        <source>没有读取权限</source>
        <translation>沒有讀取權限</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>沒有寫入權限</translation>
    </message>
    <message>
        <source>磁盘是只读的</source>
        <translation>磁碟是唯讀的</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>檔案不存在</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>資料夾不存在</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>不是普通檔案</translation>
    </message>
    <message>
        <source>文件太大</source>
        <translation>檔案太大</translation>
    </message>
    <message>
        <source>文件已损坏</source>
        <translation>檔案已損壞</translation>
    </message>
    <message>
        <source>由更新版本的叩灵板写入</source>
        <translation>由更新版本的叩靈板寫入</translation>
    </message>
    <message>
        <source>记录尚未读完，请稍后再试</source>
        <translation>記錄尚未讀完，請稍後再試</translation>
    </message>
    <message>
        <source>上一次操作还在进行，请稍后再试</source>
        <translation>上一次操作還在進行，請稍後再試</translation>
    </message>
    <message>
        <source>磁盘读写出错</source>
        <translation>磁碟讀寫出錯</translation>
    </message>
    <message>
        <source>发生未知错误</source>
        <translation>發生未知錯誤</translation>
    </message>
    <message>
        <source>叩一下</source>
        <translation>叩一下</translation>
    </message>
    <message>
        <source>图标来源</source>
        <translation>圖示來源</translation>
    </message>
    <message>
        <source>打开图标来源网页</source>
        <translation>開啟圖示來源網頁</translation>
    </message>
    <message>
        <source>当前功德: </source>
        <translation>當前功德: </translation>
    </message>
    <message>
        <source>叩灵板</source>
        <translation>叩靈板</translation>
    </message>
    <message>
        <source>大悲咒</source>
        <translation>大悲咒</translation>
    </message>
    <message>
        <source>叩击声</source>
        <translation>叩擊聲</translation>
    </message>
    <message>
        <source>功课</source>
        <translation>功課</translation>
    </message>
    <message>
        <source>与设置相同</source>
        <translation>與設定相同</translation>
    </message>
    <message>
        <source>应为“日期,功课,次数”，如 2026-12-17,念佛,108</source>
        <translation>應為「日期,功課,次數」，如 2026-12-17,念佛,108</translation>
    </message>
    <message>
        <source>功课名称应为 1 到 20 个字，不含控制字符</source>
        <translation>功課名稱應為 1 到 20 個字，不含控制字元</translation>
    </message>
    <message>
        <source>导入后功课将超过 %1 个，未导入任何记录</source>
        <translation>匯入後功課將超過 %1 個，未匯入任何記錄</translation>
    </message>
    <message>
        <source>未能选用这个声音文件：%1。原来的声音保持不变。</source>
        <translation>未能選用這個聲音檔案：%1。原來的聲音保持不變。</translation>
    </message>
    <message>
        <source>文件超过 50 MiB</source>
        <translation>檔案超過 50 MiB</translation>
    </message>
    <message>
        <source>声音超过 10 分钟</source>
        <translation>聲音超過 10 分鐘</translation>
    </message>
    <message>
        <source>叩击声不能超过 2 秒</source>
        <translation>叩擊聲不能超過 2 秒</translation>
    </message>
    <message>
        <source>圆满铃声不能超过 30 秒</source>
        <translation>圓滿鈴聲不能超過 30 秒</translation>
    </message>
    <message>
        <source>不是能播放的声音文件</source>
        <translation>不是能播放的聲音檔案</translation>
    </message>
    <message>
        <source>无法保存它的副本（%1）</source>
        <translation>無法儲存它的副本（%1）</translation>
    </message>
    <message>
        <source>已选用%1：%2</source>
        <translation>已選用%1：%2</translation>
    </message>
    <message>
        <source>无法再读取所选的%1，已改用默认声音。</source>
        <translation>無法再讀取所選的%1，已改用預設聲音。</translation>
    </message>
    <message>
        <source>已重置</source>
        <translation>已重置</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>撤銷</translation>
    </message>
    <message>
        <source>已撤销重置</source>
        <translation>已撤銷重置</translation>
    </message>
    <message>
        <source>已撤销上一次叩击</source>
        <translation>已撤銷上一次叩擊</translation>
    </message>
    <message>
        <source>叩灵板仍在托盘中运行</source>
        <translation>叩靈板仍在托盤中運行</translation>
    </message>
    <message>
        <source>今日功课</source>
        <translation>今日功課</translation>
    </message>
    <message>
        <source>今天还没有叩完，来叩几下吧。</source>
        <translation>今天還沒有叩完，來叩幾下吧。</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>打開</translation>
    </message>
    <message>
        <source>同步文件夹暂时用不了（%1），计数照常保存在本机。</source>
        <translation>同步資料夾暫時用不了（%1），計數照常儲存在本機。</translation>
    </message>
    <message>
        <source>同步文件夹里的 %1 读不了（%2），已跳过。</source>
        <translation>同步資料夾裡的 %1 讀不了（%2），已跳過。</translation>
    </message>
    <message>
        <source>功课最多 %1 项</source>
        <translation>功課最多 %1 項</translation>
    </message>
    <message>
        <source>功课名称“%1”不可用</source>
        <translation>功課名稱「%1」不可用</translation>
    </message>
</context>
<context>
    <name>klb::AboutPage</name>
    <message>
        <source>关于</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>隐私政策</source>
        <translation>隱私政策</translation>
    </message>
    <message>
        <source>产品官网</source>
        <translation>產品官網</translation>
    </message>
    <message>
        <source>作者官网</source>
        <translation>作者官網</translation>
    </message>
    <message>
        <source>升级提示</source>
        <translation>升級提示</translation>
    </message>
    <message>
        <source>有最新版本 v</source>
        <translation>有最新版本 v</translation>
    </message>
    <message>
        <source>确认升级</source>
        <translation>確認升級</translation>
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
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>klb::BackupList</name>
    <message>
        <source>恢复前的记录（%1）</source>
        <translation>恢復前的記錄（%1）</translation>
    </message>
    <message>
        <source>未完成恢复的副本（%1）</source>
        <translation>未完成恢復的副本（%1）</translation>
    </message>
    <message>
        <source>另存的记录（%1）</source>
        <translation>另存的記錄（%1）</translation>
    </message>
    <message>
        <source>%1 的记录</source>
        <translation>%1 的記錄</translation>
    </message>
    <message>
        <source>恢复前的记录&#x3000;</source>
        <translation>恢復前的記錄&#x3000;</translation>
    </message>
    <message>
        <source>未完成恢复的副本&#x3000;</source>
        <translation>未完成恢復的副本&#x3000;</translation>
    </message>
    <message>
        <source>另存的记录&#x3000;</source>
        <translation>另存的記錄&#x3000;</translation>
    </message>
    <message>
        <source>%1&#x3000;累计 %2 次</source>
        <translation>%1&#x3000;累計 %2 次</translation>
    </message>
    <message>
        <source>%1&#x3000;无法读取</source>
        <translation>%1&#x3000;無法讀取</translation>
    </message>
    <message>
        <source>正在读取备份…</source>
        <translation>正在讀取備份…</translation>
    </message>
    <message>
        <source>还没有备份</source>
        <translation>還沒有備份</translation>
    </message>
    <message>
        <source>选择要恢复的备份</source>
        <translation>選擇要恢復的備份</translation>
    </message>
    <message>
        <source>更多备份</source>
        <translation>更多備份</translation>
    </message>
    <message>
        <source>从备份恢复</source>
        <translation>從備份恢復</translation>
    </message>
    <message>
        <source>恢复到 %1？当前记录会另存一份。</source>
        <translation>恢復到 %1？當前記錄會另存一份。</translation>
    </message>
    <message>
        <source>恢复到%1？当前记录会另存一份。</source>
        <translation>恢復到%1？當前記錄會另存一份。</translation>
    </message>
    <message>
        <source>同时恢复当时的功德</source>
        <translation>同時恢復當時的功德</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>恢復</translation>
    </message>
</context>
<context>
    <name>klb::BarChartView</name>
    <message>
        <source>近 30 天柱状图</source>
        <translation>近 30 天柱狀圖</translation>
    </message>
    <message>
        <source>24 小时分布图</source>
        <translation>24 小時分佈圖</translation>
    </message>
    <message>
        <source>今天</source>
        <translation>今天</translation>
    </message>
    <message>
        <source>近 30 天共 %1 次，日均 %2 次</source>
        <translation>近 30 天共 %1 次，日均 %2 次</translation>
    </message>
    <message>
        <source>%1 时</source>
        <translation>%1 時</translation>
    </message>
    <message>
        <source>0 时</source>
        <translation>0 時</translation>
    </message>
    <message>
        <source>12 时</source>
        <translation>12 時</translation>
    </message>
    <message>
        <source>23 时</source>
        <translation>23 時</translation>
    </message>
    <message>
        <source>各时段的功德，最多在 %1 时，共 %2 次</source>
        <translation>各時段的功德，最多在 %1 時，共 %2 次</translation>
    </message>
    <message>
        <source>各时段的功德，尚无记录</source>
        <translation>各時段的功德，尚無記錄</translation>
    </message>
    <message>
        <source>所选：</source>
        <translation>所選：</translation>
    </message>
</context>
<context>
    <name>klb::ChartView</name>
    <message>
        <source>%1: %2 次</source>
        <translation>%1: %2 次</translation>
    </message>
    <message>
        <source>。当前 </source>
        <translation>。當前 </translation>
    </message>
</context>
<context>
    <name>klb::CsvTransfer</name>
    <message>
        <source>/功德记录-</source>
        <translation>/功德記錄-</translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>匯出 CSV</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV 檔案 (*.csv)</translation>
    </message>
    <message>
        <source>导入 CSV</source>
        <translation>匯入 CSV</translation>
    </message>
    <message>
        <source>导入功课</source>
        <translation>匯入功課</translation>
    </message>
    <message>
        <source>文件中有 %1 项新功课，导入时将新建：%2</source>
        <translation>檔案中有 %1 項新功課，匯入時將新建：%2</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>匯入</translation>
    </message>
</context>
<context>
    <name>klb::FloatingMerits</name>
    <message>
        <source>功德 +1</source>
        <translation>功德 +1</translation>
    </message>
</context>
<context>
    <name>klb::HeatmapView</name>
    <message>
        <source>近一年热力图</source>
        <translation>近一年熱力圖</translation>
    </message>
    <message>
        <source>从 %1 到 %2 共 %3 次，%4 天有记录</source>
        <translation>從 %1 到 %2 共 %3 次，%4 天有記錄</translation>
    </message>
    <message>
        <source>；颜色由浅到深：%1 次</source>
        <translation>；顏色由淺到深：%1 次</translation>
    </message>
    <message>
        <source>、</source>
        <translation>、</translation>
    </message>
    <message>
        <source>无</source>
        <translation>無</translation>
    </message>
    <message>
        <source>%1月</source>
        <translation>%1月</translation>
    </message>
    <message>
        <source>一</source>
        <translation>一</translation>
    </message>
    <message>
        <source>三</source>
        <translation>三</translation>
    </message>
    <message>
        <source>五</source>
        <translation>五</translation>
    </message>
</context>
<context>
    <name>klb::HomeButtons</name>
    <message>
        <source>重置</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>自动叩灵板</source>
        <translation>自動叩靈板</translation>
    </message>
    <message>
        <source>声音</source>
        <translation>聲音</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>开启自动叩灵板</source>
        <translation>開啟自動叩靈板</translation>
    </message>
    <message>
        <source>关闭自动叩灵板</source>
        <translation>關閉自動叩靈板</translation>
    </message>
    <message>
        <source>打开声音</source>
        <translation>開啟聲音</translation>
    </message>
    <message>
        <source>关闭声音</source>
        <translation>關閉聲音</translation>
    </message>
</context>
<context>
    <name>klb::HomeCommands</name>
    <message>
        <source>您确定要重置功德吗?</source>
        <translation>您確定要重置功德嗎?</translation>
    </message>
    <message>
        <source>您确定要重置“%1”的功德吗?</source>
        <translation>您確定要重置「%1」的功德嗎?</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>查看功德记录</source>
        <translation>檢視功德記錄</translation>
    </message>
    <message>
        <source>结束本次</source>
        <translation>結束本次</translation>
    </message>
    <message>
        <source>重新开始本轮</source>
        <translation>重新開始本輪</translation>
    </message>
</context>
<context>
    <name>klb::HomeMenu</name>
    <message>
        <source>功德记录</source>
        <translation>功德記錄</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>小木板</source>
        <translation>小木板</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>撤销上一次叩击</source>
        <translation>撤銷上一次叩擊</translation>
    </message>
</context>
<context>
    <name>klb::KnockAnywhereStatus</name>
    <message>
        <source>此桌面无法提供任意处叩击；可将说明中的 gdbus 命令设为桌面的快捷键。</source>
        <translation>此桌面無法提供任意處叩擊；可將說明中的 gdbus 命令設為桌面的快捷鍵。</translation>
    </message>
    <message>
        <source>%1 无法使用：需要修饰键加字母、数字、F 键或空格。</source>
        <translation>%1 無法使用：需要修飾鍵加字母、數字、F 鍵或空格。</translation>
    </message>
    <message>
        <source>键盘上没有 %1 的按键。</source>
        <translation>鍵盤上沒有 %1 的按鍵。</translation>
    </message>
    <message>
        <source>%1 已被其他程序占用；它释放后将自动启用。</source>
        <translation>%1 已被其他程式佔用；它釋放後將自動啟用。</translation>
    </message>
    <message>
        <source>桌面未允许 %1。</source>
        <translation>桌面未允許 %1。</translation>
    </message>
</context>
<context>
    <name>klb::LanguageSection</name>
    <message>
        <source>界面语言</source>
        <translation>介面語言</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>跟隨系統</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>語言</translation>
    </message>
</context>
<context>
    <name>klb::MiniWoodblock</name>
    <message>
        <source>小木板</source>
        <translation>小木板</translation>
    </message>
    <message>
        <source>回到主窗口</source>
        <translation>回到主視窗</translation>
    </message>
    <message>
        <source>自动叩灵板</source>
        <translation>自動叩靈板</translation>
    </message>
    <message>
        <source>关闭小木板</source>
        <translation>關閉小木板</translation>
    </message>
    <message>
        <source>本次 %1 次</source>
        <translation>本次 %1 次</translation>
    </message>
</context>
<context>
    <name>klb::MyHomePage</name>
    <message>
        <source>已切换到“%1”，%2</source>
        <translation>已切換到「%1」，%2</translation>
    </message>
</context>
<context>
    <name>klb::NotifySection</name>
    <message>
        <source>启动时隐藏到托盘</source>
        <translation>啟動時隱藏到托盤</translation>
    </message>
    <message>
        <source>隐藏时通知</source>
        <translation>隱藏時通知</translation>
    </message>
</context>
<context>
    <name>klb::PracticeChoice</name>
    <message>
        <source>统计哪项功课</source>
        <translation>統計哪項功課</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>全部</translation>
    </message>
</context>
<context>
    <name>klb::PracticeSection</name>
    <message>
        <source>添加功课</source>
        <translation>新增功課</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>重新命名</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>不分轮</source>
        <translation>不分輪</translation>
    </message>
    <message>
        <source>不设</source>
        <translation>不設</translation>
    </message>
    <message>
        <source>本功课每轮次数</source>
        <translation>本功課每輪次數</translation>
    </message>
    <message>
        <source>本功课每日目标</source>
        <translation>本功課每日目標</translation>
    </message>
    <message>
        <source>功课</source>
        <translation>功課</translation>
    </message>
    <message>
        <source>功课列表</source>
        <translation>功課列表</translation>
    </message>
    <message>
        <source>空名称</source>
        <translation>空名稱</translation>
    </message>
    <message>
        <source>名称过长（最多 %1 个字）</source>
        <translation>名稱過長（最多 %1 個字）</translation>
    </message>
    <message>
        <source>已有同名功课</source>
        <translation>已有同名功課</translation>
    </message>
    <message>
        <source>含控制字符</source>
        <translation>含控制字元</translation>
    </message>
    <message>
        <source>“%1”的每轮次数</source>
        <translation>「%1」的每輪次數</translation>
    </message>
    <message>
        <source>“%1”的每日目标</source>
        <translation>「%1」的每日目標</translation>
    </message>
    <message>
        <source>重命名功课</source>
        <translation>重新命名功課</translation>
    </message>
    <message>
        <source>功课名称，1 至 %1 个字</source>
        <translation>功課名稱，1 至 %1 個字</translation>
    </message>
    <message>
        <source>功课名称</source>
        <translation>功課名稱</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>删除功课</source>
        <translation>刪除功課</translation>
    </message>
    <message>
        <source>删除功课“%1”？它的记录会在备份中保留。</source>
        <translation>刪除功課「%1」？它的記錄會在備份中保留。</translation>
    </message>
    <message>
        <source>功课已有 %1 个，不能再添加</source>
        <translation>功課已有 %1 個，不能再新增</translation>
    </message>
</context>
<context>
    <name>klb::PracticeSwitcher</name>
    <message>
        <source>切换功课</source>
        <translation>切換功課</translation>
    </message>
    <message>
        <source>当前功课: %1</source>
        <translation>當前功課: %1</translation>
    </message>
</context>
<context>
    <name>klb::ProgressLine</name>
    <message>
        <source>第 %1 轮 · %2 / %3</source>
        <translation>第 %1 輪 · %2 / %3</translation>
    </message>
    <message>
        <source>今日 %1 / %2</source>
        <translation>今日 %1 / %2</translation>
    </message>
</context>
<context>
    <name>klb::ReminderSection</name>
    <message>
        <source>每日提醒</source>
        <translation>每日提醒</translation>
    </message>
    <message>
        <source>提醒</source>
        <translation>提醒</translation>
    </message>
    <message>
        <source>提醒时间</source>
        <translation>提醒時間</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>時間</translation>
    </message>
    <message>
        <source>一</source>
        <translation>一</translation>
    </message>
    <message>
        <source>二</source>
        <translation>二</translation>
    </message>
    <message>
        <source>三</source>
        <translation>三</translation>
    </message>
    <message>
        <source>四</source>
        <translation>四</translation>
    </message>
    <message>
        <source>五</source>
        <translation>五</translation>
    </message>
    <message>
        <source>六</source>
        <translation>六</translation>
    </message>
    <message>
        <source>日</source>
        <translation>日</translation>
    </message>
    <message>
        <source>星期一</source>
        <translation>星期一</translation>
    </message>
    <message>
        <source>星期二</source>
        <translation>星期二</translation>
    </message>
    <message>
        <source>星期三</source>
        <translation>星期三</translation>
    </message>
    <message>
        <source>星期四</source>
        <translation>星期四</translation>
    </message>
    <message>
        <source>星期五</source>
        <translation>星期五</translation>
    </message>
    <message>
        <source>星期六</source>
        <translation>星期六</translation>
    </message>
    <message>
        <source>星期日</source>
        <translation>星期日</translation>
    </message>
</context>
<context>
    <name>klb::SettingsPage</name>
    <message>
        <source>设置</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>声音</source>
        <translation>聲音</translation>
    </message>
    <message>
        <source>叩击音量</source>
        <translation>叩擊音量</translation>
    </message>
    <message>
        <source>诵经音量</source>
        <translation>誦經音量</translation>
    </message>
    <message>
        <source>每轮圆满时鸣磬</source>
        <translation>每輪圓滿時鳴磬</translation>
    </message>
    <message>
        <source>计数</source>
        <translation>計數</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>顯示</translation>
    </message>
    <message>
        <source>叩击时显示“功德 +1”</source>
        <translation>叩擊時顯示「功德 +1」</translation>
    </message>
    <message>
        <source>显示自动叩灵板状态</source>
        <translation>顯示自動叩靈板狀態</translation>
    </message>
    <message>
        <source>桌面</source>
        <translation>桌面</translation>
    </message>
    <message>
        <source>托盘图标</source>
        <translation>托盤圖示</translation>
    </message>
    <message>
        <source>关闭窗口时留在托盘</source>
        <translation>關閉視窗時留在托盤</translation>
    </message>
    <message>
        <source>任意处叩击</source>
        <translation>任意處叩擊</translation>
    </message>
    <message>
        <source>登录时启动</source>
        <translation>登入時啟動</translation>
    </message>
    <message>
        <source>每轮次数</source>
        <translation>每輪次數</translation>
    </message>
    <message>
        <source>不分轮</source>
        <translation>不分輪</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>自訂</translation>
    </message>
    <message>
        <source>自定义每轮次数</source>
        <translation>自訂每輪次數</translation>
    </message>
    <message>
        <source>请输入</source>
        <translation>請輸入</translation>
    </message>
    <message>
        <source>每日目标</source>
        <translation>每日目標</translation>
    </message>
    <message>
        <source>不设</source>
        <translation>不設</translation>
    </message>
</context>
<context>
    <name>klb::ShortcutEdit</name>
    <message>
        <source>请按下组合键，Esc 取消</source>
        <translation>請按下組合鍵，Esc 取消</translation>
    </message>
    <message>
        <source>正在录制组合键：请按下组合键，Esc 取消</source>
        <translation>正在錄製組合鍵：請按下組合鍵，Esc 取消</translation>
    </message>
</context>
<context>
    <name>klb::ShortcutRow</name>
    <message>
        <source>录制</source>
        <translation>錄製</translation>
    </message>
    <message>
        <source>任意处叩击组合键</source>
        <translation>任意處叩擊組合鍵</translation>
    </message>
    <message>
        <source>录制组合键</source>
        <translation>錄製組合鍵</translation>
    </message>
    <message>
        <source>组合键</source>
        <translation>組合鍵</translation>
    </message>
</context>
<context>
    <name>klb::SittingDedication</name>
    <message>
        <source>回向</source>
        <translation>回向</translation>
    </message>
    <message>
        <source>圆满</source>
        <translation>圓滿</translation>
    </message>
    <message>
        <source>愿以此功德，庄严佛净土。上报四重恩，下济三途苦。若有见闻者，悉发菩提心。尽此一报身，同生极乐国。</source>
        <translation>願以此功德，莊嚴佛淨土。上報四重恩，下濟三途苦。若有見聞者，悉發菩提心。盡此一報身，同生極樂國。</translation>
    </message>
</context>
<context>
    <name>klb::SittingLine</name>
    <message>
        <source>本次 %1 次 · %2</source>
        <translation>本次 %1 次 · %2</translation>
    </message>
</context>
<context>
    <name>klb::SittingList</name>
    <message>
        <source>%1 · %2 · %3 次 · %4</source>
        <translation>%1 · %2 · %3 次 · %4</translation>
    </message>
    <message>
        <source>M月d日 HH:mm</source>
        <translation>M月d日 HH:mm</translation>
    </message>
    <message>
        <source>最近几次</source>
        <translation>最近幾次</translation>
    </message>
    <message>
        <source>还没有结束过一次</source>
        <translation>還沒有結束過一次</translation>
    </message>
</context>
<context>
    <name>klb::SittingSection</name>
    <message>
        <source>本次与自动叩击</source>
        <translation>本次與自動叩擊</translation>
    </message>
    <message>
        <source>一次功课的间隔</source>
        <translation>一次功課的間隔</translation>
    </message>
    <message>
        <source> 分钟</source>
        <translation> 分鐘</translation>
    </message>
    <message>
        <source>显示本次</source>
        <translation>顯示本次</translation>
    </message>
    <message>
        <source>回向</source>
        <translation>回向</translation>
    </message>
    <message>
        <source>回向文</source>
        <translation>回向文</translation>
    </message>
    <message>
        <source>诵经</source>
        <translation>誦經</translation>
    </message>
    <message>
        <source>一直播放</source>
        <translation>一直播放</translation>
    </message>
    <message>
        <source>本次结束后停止</source>
        <translation>本次結束後停止</translation>
    </message>
    <message>
        <source>不播放</source>
        <translation>不播放</translation>
    </message>
    <message>
        <source>自动叩击节奏</source>
        <translation>自動叩擊節奏</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> 秒</translation>
    </message>
    <message>
        <source>自动叩击停止于</source>
        <translation>自動叩擊停止於</translation>
    </message>
    <message>
        <source>不停止</source>
        <translation>不停止</translation>
    </message>
    <message>
        <source>本轮圆满</source>
        <translation>本輪圓滿</translation>
    </message>
    <message>
        <source>今日目标</source>
        <translation>今日目標</translation>
    </message>
    <message>
        <source>记住自动叩击</source>
        <translation>記住自動叩擊</translation>
    </message>
</context>
<context>
    <name>klb::SoundFilesSection</name>
    <message>
        <source>叩击声</source>
        <translation>叩擊聲</translation>
    </message>
    <message>
        <source>诵经</source>
        <translation>誦經</translation>
    </message>
    <message>
        <source>圆满铃声</source>
        <translation>圓滿鈴聲</translation>
    </message>
    <message>
        <source>选择文件…</source>
        <translation>選擇檔案…</translation>
    </message>
    <message>
        <source>为%1选择文件</source>
        <translation>為%1選擇檔案</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>恢復預設</translation>
    </message>
    <message>
        <source>%1恢复默认</source>
        <translation>%1恢復預設</translation>
    </message>
    <message>
        <source>试听</source>
        <translation>試聽</translation>
    </message>
    <message>
        <source>试听%1</source>
        <translation>試聽%1</translation>
    </message>
    <message>
        <source>选择%1文件</source>
        <translation>選擇%1檔案</translation>
    </message>
    <message>
        <source>声音文件 (*.mp3 *.wav *.flac *.ogg *.oga *.opus);;所有文件 (*)</source>
        <translation>聲音檔案 (*.mp3 *.wav *.flac *.ogg *.oga *.opus);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>正在检查所选文件…</source>
        <translation>正在檢查所選檔案…</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>預設</translation>
    </message>
    <message>
        <source>停止试听</source>
        <translation>停止試聽</translation>
    </message>
    <message>
        <source>停止试听%1</source>
        <translation>停止試聽%1</translation>
    </message>
</context>
<context>
    <name>klb::StatsFigures</name>
    <message>
        <source>今日</source>
        <translation>今日</translation>
    </message>
    <message>
        <source>本周</source>
        <translation>本週</translation>
    </message>
    <message>
        <source>本月</source>
        <translation>本月</translation>
    </message>
    <message>
        <source>累计</source>
        <translation>累計</translation>
    </message>
    <message>
        <source>当前功德</source>
        <translation>當前功德</translation>
    </message>
    <message>
        <source>连续天数</source>
        <translation>連續天數</translation>
    </message>
    <message>
        <source>最长连续</source>
        <translation>最長連續</translation>
    </message>
    <message>
        <source>最多一天</source>
        <translation>最多一天</translation>
    </message>
    <message>
        <source>记录始于</source>
        <translation>記錄始於</translation>
    </message>
    <message>
        <source>%1 天</source>
        <translation>%1 天</translation>
    </message>
    <message>
        <source>%1 次，%2</source>
        <translation>%1 次，%2</translation>
    </message>
    <message>
        <source>尚无记录</source>
        <translation>尚無記錄</translation>
    </message>
</context>
<context>
    <name>klb::StatsPage</name>
    <message>
        <source>功德记录</source>
        <translation>功德記錄</translation>
    </message>
    <message>
        <source>近一年</source>
        <translation>近一年</translation>
    </message>
    <message>
        <source>近 30 天</source>
        <translation>近 30 天</translation>
    </message>
    <message>
        <source>24 小时分布</source>
        <translation>24 小時分佈</translation>
    </message>
    <message>
        <source>保留旧记录副本并新建记录</source>
        <translation>保留舊記錄副本並新建記錄</translation>
    </message>
    <message>
        <source>今日目标</source>
        <translation>今日目標</translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>匯出 CSV</translation>
    </message>
    <message>
        <source>导入 CSV</source>
        <translation>匯入 CSV</translation>
    </message>
    <message>
        <source>清除记录</source>
        <translation>清除記錄</translation>
    </message>
    <message>
        <source>从备份恢复</source>
        <translation>從備份恢復</translation>
    </message>
    <message>
        <source>打开数据文件夹</source>
        <translation>開啟資料資料夾</translation>
    </message>
    <message>
        <source>今日 %1 / %2</source>
        <translation>今日 %1 / %2</translation>
    </message>
    <message>
        <source>确定要清除全部功德记录吗?</source>
        <translation>確定要清除全部功德記錄嗎?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>功课</source>
        <translation>功課</translation>
    </message>
</context>
<context>
    <name>klb::StoreBanner</name>
    <message>
        <source>另存旧文件，重新计数</source>
        <translation>另存舊檔案，重新計數</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>關閉</translation>
    </message>
    <message>
        <source>保存提示</source>
        <translation>儲存提示</translation>
    </message>
    <message>
        <source>把无法读取的文件改名留在原处，功德从零开始</source>
        <translation>把無法讀取的檔案改名留在原處，功德從零開始</translation>
    </message>
    <message>
        <source>关闭提示</source>
        <translation>關閉提示</translation>
    </message>
</context>
<context>
    <name>klb::SyncSection</name>
    <message>
        <source>选择…</source>
        <translation>選擇…</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>同步</source>
        <translation>同步</translation>
    </message>
    <message>
        <source>同步文件夹</source>
        <translation>同步資料夾</translation>
    </message>
    <message>
        <source>未设置（不同步）</source>
        <translation>未設定（不同步）</translation>
    </message>
    <message>
        <source>选择同步文件夹</source>
        <translation>選擇同步資料夾</translation>
    </message>
    <message>
        <source>清除同步文件夹</source>
        <translation>清除同步資料夾</translation>
    </message>
    <message>
        <source>尚未写入</source>
        <translation>尚未寫入</translation>
    </message>
    <message>
        <source>%1（本机）· 最后更改 %2</source>
        <translation>%1（本機）· 最後更改 %2</translation>
    </message>
    <message>
        <source>%1 · 最后更改 %2</source>
        <translation>%1 · 最後更改 %2</translation>
    </message>
    <message>
        <source>文件夹中还没有其他电脑。</source>
        <translation>資料夾中還沒有其他電腦。</translation>
    </message>
    <message>
        <source>同步：%1</source>
        <translation>同步：%1</translation>
    </message>
    <message>
        <source>同步：%1 读不了（%2），已跳过</source>
        <translation>同步：%1 讀不了（%2），已跳過</translation>
    </message>
</context>
<context>
    <name>klb::TrayIcon</name>
    <message>
        <source>叩一下</source>
        <translation>叩一下</translation>
    </message>
    <message>
        <source>自动叩灵板</source>
        <translation>自動叩靈板</translation>
    </message>
    <message>
        <source>声音</source>
        <translation>聲音</translation>
    </message>
    <message>
        <source>功德记录</source>
        <translation>功德記錄</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>小木板</source>
        <translation>小木板</translation>
    </message>
    <message>
        <source>叩灵板 · </source>
        <translation>叩靈板 · </translation>
    </message>
    <message>
        <source>隐藏窗口</source>
        <translation>隱藏視窗</translation>
    </message>
    <message>
        <source>显示窗口</source>
        <translation>顯示視窗</translation>
    </message>
    <message>
        <source>叩灵板 · %1: %2</source>
        <translation>叩靈板 · %1: %2</translation>
    </message>
    <message>
        <source>结束本次</source>
        <translation>結束本次</translation>
    </message>
</context>
<context>
    <name>klb::WoodblockView</name>
    <message>
        <source>叩灵板</source>
        <translation>叩靈板</translation>
    </message>
</context>
</TS>
