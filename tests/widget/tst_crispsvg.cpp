// The SVGs on screen are one-to-one copies of a rendering at the device's own size, at the scale
// the test runs at (QT_SCALE_FACTOR, set per ctest entry) and after the window moves to a screen of
// another scale; an image scaled or placed between device pixels shows as soft edges.
#include "iconbutton.h"
#include "woodblockview.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

using namespace klb;

namespace {

const QColor backdrop(0x84, 0x20, 0x29);

// What a sharp drawing of the SVG into box (logical, in the window) has at that scale.
QImage reference(const QString& svg, const QRectF& box, qreal ratio, const QImage& under)
{
    const QRectF device(box.topLeft() * ratio, box.size() * ratio);
    const QRect pixels(QPoint(qRound(device.left()), qRound(device.top())),
                       QSize(qRound(device.width()), qRound(device.height())));
    QImage expected = under.copy(pixels);
    QImage rendering(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    rendering.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    {
        QPainter p(&rendering);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(rendering.rect()));
    }
    QPainter(&expected).drawImage(0, 0, rendering);
    return expected;
}

// Pixels off by more than rounding.
int softPixels(const QImage& shown, const QImage& expected)
{
    int off = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            off += qAbs(qRed(a) - qRed(b)) > 3 || qAbs(qGreen(a) - qGreen(b)) > 3 || qAbs(qBlue(a) - qBlue(b)) > 3;
        }
    return off;
}

} // namespace

class TestCrispSvg final : public QObject {
    Q_OBJECT

private slots:
    void sharp_data();
    void sharp();
};

void TestCrispSvg::sharp_data()
{
    QTest::addColumn<qreal>("ratio");
    const qreal screen = QGuiApplication::primaryScreen()->devicePixelRatio();
    QTest::newRow(qPrintable(QStringLiteral("this screen, %1").arg(screen))) << screen;
    QTest::newRow("moved to a screen at 1.75") << 1.75;
    QTest::newRow("moved to a screen at 1.25") << 1.25;
}

void TestCrispSvg::sharp()
{
    QFETCH(qreal, ratio);
    // Odd positions, so that a fractional scale puts the images between device pixels.
    QWidget window;
    window.resize(161, 177);
    auto* button = new IconButton(QStringLiteral(":/assets/svg/reset.svg"), &window);
    button->move(3, 5);
    auto* block = new WoodblockView(&window);
    block->setGeometry(41, 33, 117, 141);
    // Away from the button, which would wash itself in the hover colour.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    (void)window.grab(); // painted once at the window's own scale

    QImage shown(QSize(qCeil(window.width() * ratio), qCeil(window.height() * ratio)), QImage::Format_RGB32);
    shown.fill(backdrop);
    shown.setDevicePixelRatio(ratio);
    window.render(&shown, {}, {}, QWidget::DrawChildren);
    shown.setDevicePixelRatio(1);

    // The same window without its images.
    QImage under(shown.size(), QImage::Format_RGB32);
    under.fill(backdrop);
    {
        QPainter p(&under);
        p.scale(ratio, ratio);
        p.fillRect(QRectF(button->geometry()).adjusted(2, 2, -2, -2), Qt::white);
    }

    const QRectF icon(QPointF(button->pos()) + QPointF(7, 7), QSizeF(15, 15));
    const QImage iconExpected = reference(QStringLiteral(":/assets/svg/reset.svg"), icon, ratio, under);
    const QImage iconShown =
        shown.copy(QRect(QPoint(qRound(icon.left() * ratio), qRound(icon.top() * ratio)), iconExpected.size()));
    QCOMPARE(softPixels(iconShown, iconExpected), 0);

    const QRectF wood(QPointF(block->pos() + block->blockRect().topLeft()), QSizeF(block->blockRect().size()));
    const QImage woodExpected = reference(QStringLiteral(":/assets/svg/woodblock.svg"), wood, ratio, under);
    const QImage woodShown =
        shown.copy(QRect(QPoint(qRound(wood.left() * ratio), qRound(wood.top() * ratio)), woodExpected.size()));
    QCOMPARE(softPixels(woodShown, woodExpected), 0);
}

QTEST_MAIN(TestCrispSvg)
#include "tst_crispsvg.moc"
