// The floor the app is measured against: the least a Qt Widgets program of its kind costs. A window
// of the app's size showing the woodblock SVG at 100 x 100 and one line of CJK text; no sound, no
// store, no animation. With KOULINGBAN_BENCH_FIRST_PAINT set it says when its first frame is out,
// the same way the app's benchmark build does.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <time.h>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class FloorWindow final : public QWidget {
public:
    explicit FloorWindow(bool reportFirstPaint)
        : m_report(reportFirstPaint)
    {
        auto* label = new QLabel(QStringLiteral("当前功德: 0"));
        QFont font;
        font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")});
        font.setPixelSize(16);
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);

        // Drawn once, as any program showing a fixed image would; Qt Svg alone, no SvgWidgets.
        QPixmap pixmap(100, 100);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QStringLiteral(":/floor/woodblock.svg")).render(&painter, QRectF(0, 0, 100, 100));
        painter.end();
        auto* block = new QLabel;
        block->setPixmap(pixmap);
        block->setFixedSize(100, 100);

        auto* column = new QVBoxLayout(this);
        column->addWidget(label);
        column->addWidget(block, 1, Qt::AlignCenter);
        resize(400, 700);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_report)
            return;
        m_report = false;
        // Queued, so it runs once the whole frame has been painted and flushed.
        QMetaObject::invokeMethod(
            this,
            [] {
                std::printf("bench first-paint %lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
            },
            Qt::QueuedConnection);
    }

private:
    bool m_report;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FloorWindow window(qEnvironmentVariableIsSet("KOULINGBAN_BENCH_FIRST_PAINT"));
    window.setWindowTitle(QStringLiteral("floor"));
    window.show();
    return app.exec();
}
