/*
 * Checks the colour schemes made from a seed colour in three ways. Light roles are compared with a
 * table of known values, dark roles with the light role of the same tone, and the pairs of text
 * and background the app draws with a least contrast. The tables name fields of ColorScheme by
 * pointer to member, and the data functions pass on the index of a table row, from which the test
 * picks the field out of a scheme it builds itself. A wrong light value can therefore show up in
 * the dark comparison as well.
 */
#include "colorscheme.h"
#include "facecolours.h"
#include "hct.h"

#include <QTest>

#include <cmath>
#include <iterator>

using klb::ColorScheme;

namespace {

// The order matters: the n-th seed belongs to the n-th value in each row of kRoles. A seed added
// here needs a value added to every row, since the language fills a missing one with 0 and reports
// nothing.
constexpr QRgb kSeeds[] = {0xFF842029, 0xFF6750A4, 0xFF00677F, 0xFFFFDE3F, 0xFF3F7F3F};

struct Role {
    const char* name;
    // Pointer to member, so one test body can read whichever role the row names.
    QRgb ColorScheme::*field;
    QRgb expected[std::size(kSeeds)];
};

// Computed independently by the reference implementation of the tonal-spot method.
const Role kRoles[] = {
    {"primary", &ColorScheme::primary, {0xFFA5393F, 0xFF6750A4, 0xFF00677F, 0xFF6E5D00, 0xFF276C2B}},
    {"onPrimary", &ColorScheme::onPrimary, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
    {"primaryContainer", &ColorScheme::primaryContainer, {0xFFFFDAD9, 0xFFE9DDFF, 0xFFB6EAFF, 0xFFFFE25E, 0xFFAAF5A3}},
    {"onPrimaryContainer",
     &ColorScheme::onPrimaryContainer,
     {0xFF410009, 0xFF22005D, 0xFF001F28, 0xFF221B00, 0xFF002204}},
    {"secondary", &ColorScheme::secondary, {0xFF775656, 0xFF625B71, 0xFF4C626A, 0xFF665E40, 0xFF52634F}},
    {"onSecondary", &ColorScheme::onSecondary, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
    {"secondaryContainer",
     &ColorScheme::secondaryContainer,
     {0xFFFFDAD9, 0xFFE8DEF8, 0xFFCFE6F1, 0xFFEEE2BC, 0xFFD5E8CF}},
    {"onSecondaryContainer",
     &ColorScheme::onSecondaryContainer,
     {0xFF2C1515, 0xFF1E192B, 0xFF071E26, 0xFF211B04, 0xFF111F0F}},
    {"tertiary", &ColorScheme::tertiary, {0xFF755A2F, 0xFF7E5260, 0xFF5A5C7E, 0xFF43664E, 0xFF38656A}},
    {"onTertiary", &ColorScheme::onTertiary, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
    {"tertiaryContainer",
     &ColorScheme::tertiaryContainer,
     {0xFFFFDEAE, 0xFFFFD9E3, 0xFFE0E0FF, 0xFFC5ECCE, 0xFFBCEBF0}},
    {"onTertiaryContainer",
     &ColorScheme::onTertiaryContainer,
     {0xFF281900, 0xFF31101D, 0xFF171937, 0xFF00210F, 0xFF002023}},
    {"error", &ColorScheme::error, {0xFFBA1A1A, 0xFFBA1A1A, 0xFFBA1A1A, 0xFFBA1A1A, 0xFFBA1A1A}},
    {"onError", &ColorScheme::onError, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
    {"errorContainer", &ColorScheme::errorContainer, {0xFFFFDAD6, 0xFFFFDAD6, 0xFFFFDAD6, 0xFFFFDAD6, 0xFFFFDAD6}},
    {"onErrorContainer", &ColorScheme::onErrorContainer, {0xFF410002, 0xFF410002, 0xFF410002, 0xFF410002, 0xFF410002}},
    {"background", &ColorScheme::background, {0xFFFFFBFF, 0xFFFFFBFF, 0xFFFBFCFE, 0xFFFFFBFF, 0xFFFCFDF6}},
    {"onBackground", &ColorScheme::onBackground, {0xFF201A1A, 0xFF1C1B1E, 0xFF191C1D, 0xFF1D1B16, 0xFF1A1C19}},
    {"surface", &ColorScheme::surface, {0xFFFFFBFF, 0xFFFFFBFF, 0xFFFBFCFE, 0xFFFFFBFF, 0xFFFCFDF6}},
    {"onSurface", &ColorScheme::onSurface, {0xFF201A1A, 0xFF1C1B1E, 0xFF191C1D, 0xFF1D1B16, 0xFF1A1C19}},
    {"surfaceVariant", &ColorScheme::surfaceVariant, {0xFFF4DDDC, 0xFFE7E0EB, 0xFFDBE4E8, 0xFFEAE2D0, 0xFFDEE5D8}},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant, {0xFF524343, 0xFF49454E, 0xFF40484C, 0xFF4B4739, 0xFF424940}},
    {"outline", &ColorScheme::outline, {0xFF857372, 0xFF7A757F, 0xFF70787C, 0xFF7C7767, 0xFF72796F}},
    {"outlineVariant", &ColorScheme::outlineVariant, {0xFFD7C1C1, 0xFFCAC4CF, 0xFFBFC8CC, 0xFFCDC6B4, 0xFFC2C9BD}},
    {"shadow", &ColorScheme::shadow, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
    {"scrim", &ColorScheme::scrim, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
    {"inverseSurface", &ColorScheme::inverseSurface, {0xFF362F2E, 0xFF313033, 0xFF2E3132, 0xFF32302A, 0xFF2F312D}},
    {"inverseOnSurface", &ColorScheme::inverseOnSurface, {0xFFFBEEED, 0xFFF4EFF4, 0xFFEFF1F2, 0xFFF6F0E7, 0xFFF0F1EB}},
    {"inversePrimary", &ColorScheme::inversePrimary, {0xFFFFB3B2, 0xFFCFBCFF, 0xFF5CD5FB, 0xFFE5C524, 0xFF8FD88A}},
};

// The dark roles take tones the light ones also take: each is checked against the light role of its tone.
struct DarkRole {
    const char* name;
    // The two pointers are read from different schemes: this one from the dark scheme, the next
    // from the light scheme of the same seed.
    QRgb ColorScheme::*dark;
    QRgb ColorScheme::*lightOfSameTone;
};

// For the seed 0xFF842029 the first row says that dark primary is the light inversePrimary, which
// kRoles gives as 0xFFFFB3B2. Dark roles whose tone has no light counterpart cannot be checked
// this way and have no row.
const DarkRole kDarkRoles[] = {
    {"primary", &ColorScheme::primary, &ColorScheme::inversePrimary},                         // a1-80
    {"inversePrimary", &ColorScheme::inversePrimary, &ColorScheme::primary},                  // a1-40
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer, &ColorScheme::primaryContainer}, // a1-90
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer, &ColorScheme::secondaryContainer},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer, &ColorScheme::tertiaryContainer},
    {"onErrorContainer", &ColorScheme::onErrorContainer, &ColorScheme::errorContainer}, // e-90
    {"background", &ColorScheme::background, &ColorScheme::onBackground},               // n1-10
    {"surface", &ColorScheme::surface, &ColorScheme::onSurface},
    {"inverseOnSurface", &ColorScheme::inverseOnSurface, &ColorScheme::inverseSurface}, // n1-20
    {"surfaceVariant", &ColorScheme::surfaceVariant, &ColorScheme::onSurfaceVariant},   // n2-30
    {"outlineVariant", &ColorScheme::outlineVariant, &ColorScheme::onSurfaceVariant},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant, &ColorScheme::outlineVariant}, // n2-80
    {"scrim", &ColorScheme::scrim, &ColorScheme::scrim},
};

// WCAG 2's relative luminance and contrast ratio.
double luminance(QRgb c)
{
    // Turns an 8-bit channel into linear light, with a straight part near black and a power curve
    // above it: channel 10 is 0.0392 and takes the first, 11 is 0.0431 and takes the second.
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black 0. Alpha plays no part, so a colour
    // passed in has to be opaque for the result to mean anything.
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

// The lighter colour goes on top, so the order of the arguments does not matter. The ratio runs
// from 1 for equal colours to 21 for black and white, 1.05 / 0.05.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// As the dialogs draw their card: the surface with 11 % of the primary over it.
QRgb dialogCard(const ColorScheme& s)
{
    // Goes 11 % of the way from surface to primary and rounds to the nearest step. With the light
    // values of the first seed, red goes from 255 towards 165: 255 - 9.9 = 245.1, so 245.
    const auto mix = [](int from, int to) { return int(std::lround(from + (to - from) * 0.11)); };
    return qRgb(mix(qRed(s.surface), qRed(s.primary)), mix(qGreen(s.surface), qGreen(s.primary)),
                mix(qBlue(s.surface), qBlue(s.primary)));
}

} // namespace

class TestColorScheme final : public QObject {
    Q_OBJECT

private slots:
    void seedHct();
    void roles_data();
    void roles();
    void darkRoles_data();
    void darkRoles();
    void contrast_data();
    void contrast();
};

// A plain difference is enough for the hue because 18 degrees is far from the point where 360
// wraps to 0; a seed near red's wrap would need the shorter way round.
void TestColorScheme::seedHct()
{
    const klb::Hct hct = klb::Hct::fromRgb(0xFF842029);
    QCOMPARE_LT(qAbs(hct.hue() - 18.170), 0.01);
    QCOMPARE_LT(qAbs(hct.chroma() - 57.249), 0.01);
    QCOMPARE_LT(qAbs(hct.tone() - 29.660), 0.01);
}

// One row for each seed and role, named like 0xFF842029/primary, so a failure tells both. The role
// travels as an index, since a pointer to member is not a type the test table knows.
void TestColorScheme::roles_data()
{
    QTest::addColumn<QRgb>("seed");
    QTest::addColumn<int>("role");
    QTest::addColumn<QRgb>("expected");
    for (size_t s = 0; s < std::size(kSeeds); ++s) {
        for (int r = 0; r < int(std::size(kRoles)); ++r) {
            const QByteArray seed = QByteArray::number(kSeeds[s], 16).toUpper();
            QTest::addRow("0x%s/%s", seed.constData(), kRoles[r].name) << kSeeds[s] << r << kRoles[r].expected[s];
        }
    }
}

void TestColorScheme::roles()
{
    QFETCH(QRgb, seed);
    QFETCH(int, role);
    QFETCH(QRgb, expected);
    // The index and .field bind before .*, so the member pointer is fetched from the table first
    // and then applied to the new scheme.
    const QRgb actual = ColorScheme::lightFromSeed(seed).*kRoles[role].field;

    const auto text = [](QRgb c) { return "0x" + QByteArray::number(c, 16).toUpper(); };
    // Kept in a variable because constData points into it and all four checks below use it.
    const QByteArray why = "got " + text(actual) + ", expected " + text(expected);
    QVERIFY2(qAlpha(actual) == 255, why.constData());
    // Each channel may be one step off, for rounding that differs between implementations: an
    // expected red of 0xA5 accepts 0xA4 to 0xA6. Alpha gets no such room.
    QVERIFY2(qAbs(qRed(actual) - qRed(expected)) <= 1, why.constData());
    QVERIFY2(qAbs(qGreen(actual) - qGreen(expected)) <= 1, why.constData());
    QVERIFY2(qAbs(qBlue(actual) - qBlue(expected)) <= 1, why.constData());
}

void TestColorScheme::darkRoles_data()
{
    QTest::addColumn<QRgb>("seed");
    QTest::addColumn<int>("role");
    for (const QRgb seed : kSeeds) {
        for (int r = 0; r < int(std::size(kDarkRoles)); ++r)
            QTest::addRow("0x%s/%s", QByteArray::number(seed, 16).toUpper().constData(), kDarkRoles[r].name)
                << seed << r;
    }
}

void TestColorScheme::darkRoles()
{
    QFETCH(QRgb, seed);
    QFETCH(int, role);
    const ColorScheme dark = ColorScheme::darkFromSeed(seed);
    QVERIFY(dark.dark);
    QVERIFY(!ColorScheme::lightFromSeed(seed).dark);
    // Equal to the bit, unlike the light roles: both colours come from the same code here, so
    // there is no rounding difference to allow for.
    QCOMPARE(dark.*kDarkRoles[role].dark, ColorScheme::lightFromSeed(seed).*kDarkRoles[role].lightOfSameTone);
}

// Every text and the background it stands on, in both schemes of the app's seed.
void TestColorScheme::contrast_data()
{
    QTest::addColumn<QRgb>("text");
    QTest::addColumn<QRgb>("background");
    for (const bool isDark : {false, true}) {
        const ColorScheme s = isDark ? ColorScheme::darkFromSeed(0xFF842029) : ColorScheme::lightFromSeed(0xFF842029);
        const klb::FaceColours f = klb::FaceColours::of(s);
        const char* name = isDark ? "dark" : "light";
        // Adds one pair, with the scheme's name in front, so the same pair has its own row in
        // light and in dark.
        const auto row = [name](const char* pair, QRgb text, QRgb background) {
            QTest::addRow("%s/%s", name, pair) << text << background;
        };
        row("face title, icons and rings", f.onFace, f.face);
        row("merit line, rounds, 功德 +1", f.ink, f.face);
        // An onControl with alpha 0 is fully transparent, and contrast would judge it by its red,
        // green and blue as if it were drawn.
        if (qAlpha(f.onControl) != 0)
            row("small buttons' icons", f.onControl, f.control);
        row("body text and headings", s.onBackground, s.background);
        row("captions and backup state", s.onSurfaceVariant, s.background);
        row("figures' tiles", s.onPrimaryContainer, s.primaryContainer);
        row("record problem", s.onErrorContainer, s.errorContainer);
        row("store banner", s.onErrorContainer, s.errorContainer);
        row("tonal buttons", s.onSecondaryContainer, s.secondaryContainer);
        row("清除记录", s.error, s.secondaryContainer);
        row("tonal button on hover", s.onSecondaryContainer, s.surfaceVariant);
        // The card is a mix and no role of its own, so the dialog's texts are measured against the
        // mixed colour and not against surface.
        row("dialog title", s.onSurface, dialogCard(s));
        row("dialog message", s.onSurfaceVariant, dialogCard(s));
        row("dialog buttons", s.primary, dialogCard(s));
        row("notice", s.inverseOnSurface, s.inverseSurface);
        row("chart labels", s.onSurfaceVariant, s.background);
        // These pairs are required of the dark scheme alone.
        if (isDark) {
            row("fields and lists", s.onSurface, s.surfaceVariant);
            row("selected entries", s.onPrimary, s.primary);
        }
    }
}

void TestColorScheme::contrast()
{
    QFETCH(QRgb, text);
    QFETCH(QRgb, background);
    // The :: is needed: inside the class, contrast means this test method, which takes no
    // arguments.
    const double ratio = ::contrast(text, background);
    // 4.5 is WCAG's AA minimum for text of normal size. The message is rounded to two decimals, so
    // a ratio of 4.496 fails while printing 4.50.
    QVERIFY2(ratio >= 4.5, QByteArray::number(ratio, 'f', 2).constData());
}

QTEST_GUILESS_MAIN(TestColorScheme)
#include "tst_colorscheme.moc"
