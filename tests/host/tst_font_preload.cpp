// The font thread of the start: it fills the toolkit's font database only when told the
// application object exists, is always waited for, and leaves the toolkit using plain font
// files where the same face is also installed packed for the web.
#include "host/font_preload.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <fontconfig/fontconfig.h>

namespace {

// The files fontconfig lists for a family.
QStringList filesOf(const char *family)
{
    QStringList files;
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcObjectSet *keys = FcObjectSetBuild(FC_FILE, nullptr);
    if (FcFontSet *set = FcFontList(nullptr, pattern, keys)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                files.append(QString::fromUtf8(reinterpret_cast<const char *>(file)));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(keys);
    FcPatternDestroy(pattern);
    return files;
}

// The font files this process has mapped (FreeType maps the files it loads).
QByteArray mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

class TestFontPreload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillsTheDatabaseAndIsWaitedFor();
    void iconFaceComesFromThePlainFile();
};

void TestFontPreload::fillsTheDatabaseAndIsWaitedFor()
{
    FontPreload preload;
    preload.fillDatabase();
    preload.finish();
    QVERIFY(!QFontDatabase::families().isEmpty());
    // Finishing twice (the destructor does it again) is harmless.
    preload.finish();
}

void TestFontPreload::iconFaceComesFromThePlainFile()
{
    const QStringList files = filesOf("Material Icons");
    const auto packed = std::find_if(files.begin(), files.end(), [](const QString &f) { return f.endsWith(QLatin1String(".woff2")); });
    const auto plain = std::find_if(files.begin(), files.end(), [](const QString &f) { return f.endsWith(QLatin1String(".ttf")); });
    if (packed == files.end() || plain == files.end())
        QSKIP("the icon font is not installed both plain and packed here");
    {
        FontPreload preload;
        preload.fillDatabase();
    }
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QFont font(QStringLiteral("Material Icons"));
        font.setPixelSize(24);
        p.setFont(font);
        p.drawText(image.rect(), Qt::AlignCenter, QString(QChar(0xe88a)));
    }
    QByteArray mapped;
    for (const QByteArray &line : mappedFiles().split('\n'))
        if (line.contains("MaterialIcons"))
            mapped += line.mid(line.indexOf('/')) + ' ';
    QVERIFY2(mapped.contains(QFile::encodeName(*plain)), mapped.constData());
    QVERIFY2(!mapped.contains(QFile::encodeName(*packed)), mapped.constData());
}

int main(int argc, char **argv)
{
    // Before any application object: a preload never told to fill the database does not touch
    // it (the toolkit would end the program), and finishing it does not wait for ever.
    {
        FontPreload early;
        early.finish();
    }
    QGuiApplication app(argc, argv);
    TestFontPreload test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_font_preload.moc"
