// Checks the committed pictures: sizes and colour depth, opaque buttons, the
// embedded copies, the 2x twins beside the 1x pictures, and the scale of both
// faces at 1x and at 2x against the needle's angles.

#include "core/NeedleAngle.h"
#include "resources/ArtResources.h"
#include "resources/MeterLayout.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace {

QString OnDisk(const QString& name) {
    return QDir(QStringLiteral(VR_RESOURCES_DIR)).filePath(name);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Picture {
    const char* name;
    layout::Size size;
};

QSize ToQSize(layout::Size size) {
    return {size.width, size.height};
}

// "name.png" at 1x, "name@2x.png" at 2x.
QString AtScale(const QString& name, int scale) {
    return scale == 1 ? name : art::Resource2x(name);
}

const Picture kWindowPictures[] = {
    {"face_wood.png", layout::kWindow},
    {"face_black.png", layout::kWindow},
    {"lamp_rx1_on.png", layout::kLampSize},
    {"lamp_rx1_off.png", layout::kLampSize},
    {"lamp_rx2_on.png", layout::kLampSize},
    {"lamp_rx2_off.png", layout::kLampSize},
    {"button_close_up.png", layout::kButtonSize},
    {"button_close_down.png", layout::kButtonSize},
    {"button_minimise_up.png", layout::kButtonSize},
    {"button_minimise_down.png", layout::kButtonSize},
    {"button_setup_up.png", layout::kButtonSize},
    {"button_setup_down.png", layout::kButtonSize},
    {"button_setup_disabled.png", layout::kButtonSize},
    {"button_synch_up.png", layout::kButtonSize},
    {"button_synch_down.png", layout::kButtonSize},
    {"button_synch_on_up.png", layout::kButtonSize},
    {"button_synch_on_down.png", layout::kButtonSize},
    {"button_avg_up.png", layout::kButtonSize},
    {"button_avg_down.png", layout::kButtonSize},
    {"button_avg_on_up.png", layout::kButtonSize},
    {"button_avg_on_down.png", layout::kButtonSize},
    {"info.png", {177, 98}},
    {"banner.png", {412, 40}},
};

const Picture kIcons[] = {{"icon_16.png", {16, 16}},    {"icon_32.png", {32, 32}},
                          {"icon_48.png", {48, 48}},    {"icon_64.png", {64, 64}},
                          {"icon_128.png", {128, 128}}, {"icon_256.png", {256, 256}}};

// 8 bits per channel, RGB without alpha, as read from the PNG header.
bool IsTrueColourPng(const QByteArray& png) {
    const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return png.size() > 26 && png.startsWith(signature) && png.mid(12, 4) == "IHDR" &&
           png.at(24) == 8 && png.at(25) == 2;
}

TEST(Artwork, WindowPicturesAre24BitAtTheirSizesAt1xAnd2x) {
    for (const Picture& picture : kWindowPictures) {
        for (int scale : {1, 2}) {
            const QString name = AtScale(QString::fromLatin1(picture.name), scale);
            SCOPED_TRACE(name.toStdString());
            const QByteArray png = ReadAll(OnDisk(name));
            ASSERT_FALSE(png.isEmpty());
            EXPECT_TRUE(IsTrueColourPng(png));
            const QImage image = QImage::fromData(png);
            EXPECT_EQ(image.size(), ToQSize(picture.size) * scale);
        }
    }
}

// A twin shows what its picture shows: averaged down over each 2 x 2 block it
// stays close to the 1x picture (small text differs most, as its glyphs are
// drawn anew at each size). A twin drawn one logical pixel off differs by
// several times as much on the faces, the lit lamps and most buttons.
TEST(Artwork, TwinsAveragedDownMatchTheirPictures) {
    for (const Picture& picture : kWindowPictures) {
        const QString name = QString::fromLatin1(picture.name);
        SCOPED_TRACE(picture.name);
        const QImage small = QImage(OnDisk(name)).convertToFormat(QImage::Format_RGB32);
        const QImage twin = QImage(OnDisk(AtScale(name, 2))).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(twin.size(), small.size() * 2);
        long total = 0;
        int far = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x) {
                int sum[3] = {0, 0, 0};
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const QRgb p = twin.pixel(2 * x + dx, 2 * y + dy);
                        sum[0] += qRed(p);
                        sum[1] += qGreen(p);
                        sum[2] += qBlue(p);
                    }
                const QRgb p = small.pixel(x, y);
                const int difference =
                    std::max({std::abs(sum[0] / 4 - qRed(p)), std::abs(sum[1] / 4 - qGreen(p)),
                              std::abs(sum[2] / 4 - qBlue(p))});
                total += difference;
                far += difference > 96;
            }
        const double pixels = double(small.width()) * small.height();
        EXPECT_LT(total / pixels, 8.0);
        EXPECT_LT(far / pixels, 0.005);
    }
}

TEST(Artwork, IconsAndDesktopFileExist) {
    for (const Picture& icon : kIcons) {
        SCOPED_TRACE(icon.name);
        EXPECT_EQ(QImage(OnDisk(icon.name)).size(), ToQSize(icon.size));
    }
    EXPECT_TRUE(ReadAll(OnDisk("icon.svg")).contains("<svg"));
    // The menu entry's template; its Exec is filled in at install time and
    // checked in the installed entry (menu_start.sh).
    const QByteArray desktop = ReadAll(OnDisk("vorrim-rozi.desktop.in"));
    EXPECT_TRUE(desktop.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(desktop.contains("\nIcon=vorrim-rozi\n"));
}

// White is the image button's transparent colour; these buttons must be opaque
// everywhere. A pressed picture must also differ from the released one.
TEST(Artwork, ButtonsHaveNoPureWhiteAndLookPressedWhenDown) {
    for (const Picture& picture : kWindowPictures) {
        const QString name1x = QString::fromLatin1(picture.name);
        if (!name1x.startsWith("button_"))
            continue;
        for (int scale : {1, 2}) {
            const QString name = AtScale(name1x, scale);
            SCOPED_TRACE(name.toStdString());
            const QImage image = QImage(OnDisk(name)).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(image.isNull());
            int whites = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    whites += image.pixel(x, y) == qRgb(255, 255, 255);
            EXPECT_EQ(whites, 0);
            if (name1x.endsWith("_down.png")) {
                QString up = name1x;
                up.replace("_down.png", "_up.png");
                EXPECT_NE(image,
                          QImage(OnDisk(AtScale(up, scale))).convertToFormat(QImage::Format_RGB32));
            }
        }
    }
}

// Linking vr_resources alone must make the pictures available, byte for byte
// the committed files.
TEST(Artwork, EmbeddedPicturesAreTheCommittedFiles) {
    EXPECT_TRUE(art::ArtResourcesPresent());
    std::vector<Picture> all(std::begin(kWindowPictures), std::end(kWindowPictures));
    all.insert(all.end(), std::begin(kIcons), std::end(kIcons));
    for (const Picture& picture : all) {
        SCOPED_TRACE(picture.name);
        const QByteArray embedded = ReadAll(QStringLiteral(":/art/") + picture.name);
        ASSERT_FALSE(embedded.isEmpty());
        EXPECT_EQ(embedded, ReadAll(OnDisk(picture.name)));
    }
    for (const Picture& picture : kWindowPictures) {
        const QString twin = art::Resource2x(QString::fromLatin1(picture.name));
        SCOPED_TRACE(twin.toStdString());
        const QByteArray embedded = ReadAll(QStringLiteral(":/art/") + twin);
        ASSERT_FALSE(embedded.isEmpty());
        EXPECT_EQ(embedded, ReadAll(OnDisk(twin)));
    }
    // The 1x path loads the 1x picture; the twin comes with a ratio of 2 and
    // covers the same logical size.
    EXPECT_EQ(QImage(art::kFaceWood).size(), ToQSize(layout::kWindow));
    EXPECT_EQ(QImage(art::kSetupDisabled).size(), ToQSize(layout::kButtonSize));
    const QImage twin = art::LoadPicture2x(art::kSetupDisabled);
    EXPECT_EQ(twin.devicePixelRatio(), 2.0);
    EXPECT_EQ(twin.deviceIndependentSize().toSize(), ToQSize(layout::kButtonSize));
    EXPECT_TRUE(art::LoadPicture2x(art::kIcon16).isNull());
}

// ---- The scale ----

enum class Ink { Black, Red };

bool IsInk(QRgb pixel, Ink ink) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (ink == Ink::Black)
        return std::max({r, g, b}) < 80;
    return r > 150 && g < 90 && b < 90;
}

// The pixel of a face drawn at scale that holds the needle's point at radius
// along angle: at 1x the needle's own rounding; at 2x the same point in
// doubled coordinates.
QPoint RayPixel(double angle, double radius, int scale) {
    if (scale == 1) {
        const NeedlePoint p = NeedlePointAt(angle, radius);
        return {p.x, p.y};
    }
    const double x = scale * (kPivotX - radius * std::cos(angle));
    const double y = scale * (kPivotY - radius * std::sin(angle));
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

// Pixels of one ink along the ray at angle, in the band where the marks stand
// (the needle's tip reaches radius 145), on a face drawn at scale.
int InkAlongRay(const QImage& face, double angle, Ink ink, int scale = 1) {
    QSet<QPair<int, int>> seen;
    int count = 0;
    for (double radius = 135; radius <= 145; radius += 0.25 / scale) {
        const QPoint p = RayPixel(angle, radius, scale);
        if (seen.contains({p.x(), p.y()}))
            continue;
        seen.insert({p.x(), p.y()});
        count += IsInk(face.pixel(p), ink);
    }
    return count;
}

struct ScaleMark {
    int level;
    Ink ink;
    bool major;
};

// S0 to S9 every 6 dB in black, +10 to +60 dB over S9 every 10 dB in red, and a
// minor mark halfway between each pair.
std::vector<ScaleMark> AllMarks() {
    std::vector<ScaleMark> marks;
    for (int level = -127; level <= -73; level += 6) {
        marks.push_back({level, Ink::Black, true});
        if (level < -73)
            marks.push_back({level + 3, Ink::Black, false});
    }
    for (int level = -63; level <= -13; level += 10) {
        marks.push_back({level - 5, Ink::Red, false});
        marks.push_back({level, Ink::Red, true});
    }
    return marks;
}

struct FaceAtScale {
    const char* name;
    int scale;
};

void PrintTo(const FaceAtScale& face, std::ostream* out) {
    *out << face.name << " at " << face.scale << "x";
}

class FaceScale : public ::testing::TestWithParam<FaceAtScale> {
protected:
    void SetUp() override {
        scale = GetParam().scale;
        face = QImage(OnDisk(AtScale(QString::fromLatin1(GetParam().name), scale)))
                   .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(face.size(), ToQSize(layout::kWindow) * scale);
    }
    int InkOnRay(double angle, Ink ink) const { return InkAlongRay(face, angle, ink, scale); }

    QImage face;
    int scale = 1;
};

TEST_P(FaceScale, EveryMajorMarkLiesOnItsNeedleRayInItsColour) {
    for (const ScaleMark& mark : AllMarks()) {
        if (!mark.major)
            continue;
        SCOPED_TRACE(mark.level);
        const double angle = AngleForLevel(mark.level);
        const Ink other = mark.ink == Ink::Black ? Ink::Red : Ink::Black;
        EXPECT_GE(InkOnRay(angle, mark.ink), 4 * scale);
        EXPECT_EQ(InkOnRay(angle, other), 0);
    }
}

TEST_P(FaceScale, MarksStandAtTheTabulatedAngles) {
    const struct {
        const char* mark;
        double anglePerPi;
        Ink ink;
    } cases[] = {
        {"S0", 0.22, Ink::Black},    {"S1", 0.246535, Ink::Black}, {"S9", 0.478114, Ink::Black},
        {"+20", 0.574605, Ink::Red}, {"+40", 0.671096, Ink::Red},  {"+60", 0.767588, Ink::Red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        EXPECT_GE(InkOnRay(c.anglePerPi * kPi, c.ink), 4 * scale);
    }
}

TEST_P(FaceScale, NothingMidwayBetweenNeighbouringMarks) {
    std::vector<ScaleMark> marks = AllMarks();
    std::sort(marks.begin(), marks.end(),
              [](const ScaleMark& a, const ScaleMark& b) { return a.level < b.level; });
    for (size_t i = 1; i < marks.size(); ++i) {
        const double midway =
            (AngleForLevel(marks[i - 1].level) + AngleForLevel(marks[i].level)) / 2;
        SCOPED_TRACE(testing::Message()
                     << "between " << marks[i - 1].level << " and " << marks[i].level << " dBm");
        EXPECT_EQ(InkOnRay(midway, Ink::Black), 0);
        EXPECT_EQ(InkOnRay(midway, Ink::Red), 0);
    }
}

TEST_P(FaceScale, DarkHubOverThePivotAndACreamDial) {
    const QPoint pivot(kPivotX, kPivotY);
    for (const QPoint inHub : {pivot, pivot + QPoint(0, -18), pivot + QPoint(-17, 0)})
        EXPECT_LT(qGray(face.pixel(inHub * scale)), 90) << inHub.x() << "," << inHub.y();
    const QRgb dial = face.pixel(QPoint(kPivotX, 60) * scale);
    EXPECT_GT(qRed(dial), 200);
    EXPECT_GT(qGreen(dial), 190);
    EXPECT_GT(qRed(dial), qBlue(dial) + 20);
}

INSTANTIATE_TEST_SUITE_P(BothFacesAtBothScales, FaceScale,
                         ::testing::Values(FaceAtScale{"face_wood.png", 1},
                                           FaceAtScale{"face_black.png", 1},
                                           FaceAtScale{"face_wood.png", 2},
                                           FaceAtScale{"face_black.png", 2}),
                         [](const auto& info) {
                             return QString::fromLatin1(info.param.name)
                                 .section('.', 0, 0)
                                 .append(QStringLiteral("_%1x").arg(info.param.scale))
                                 .toStdString();
                         });

} // namespace
