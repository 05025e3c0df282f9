#include "host/font_preload.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace {

bool isWebFormat(const QString &file)
{
    return file.endsWith(QLatin1String(".woff2"), Qt::CaseInsensitive)
        || file.endsWith(QLatin1String(".woff"), Qt::CaseInsensitive);
}

// A face installed both as a plain font file and packed for the web (WOFF, WOFF2) is one the
// toolkit may take from the packed file, which FreeType unpacks (Brotli, zlib) every time it
// loads it: eight milliseconds for the icon font of the interface. Registering the plain file
// after the database was filled makes it the one the toolkit uses.
void preferPlainFiles()
{
    FcPattern *all = FcPatternCreate();
    FcObjectSet *keys = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, all, keys);
    FcObjectSetDestroy(keys);
    FcPatternDestroy(all);
    if (!fonts)
        return;
    struct Files {
        QString plain;
        bool packed = false;
    };
    QHash<QString, Files> byFace;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8 *family = nullptr;
        FcChar8 *style = nullptr;
        FcChar8 *file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch
            || FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &style);
        const QString face = QString::fromUtf8(reinterpret_cast<const char *>(family)) + QLatin1Char('\n')
            + QString::fromUtf8(style ? reinterpret_cast<const char *>(style) : "");
        const QString path = QString::fromUtf8(reinterpret_cast<const char *>(file));
        Files &files = byFace[face];
        if (isWebFormat(path))
            files.packed = true;
        else
            files.plain = path;
    }
    FcFontSetDestroy(fonts);
    for (const Files &files : std::as_const(byFace)) {
        if (files.packed && !files.plain.isEmpty())
            QFontDatabase::addApplicationFont(files.plain);
    }
}

} // namespace

FontPreload::FontPreload()
    : m_thread([this] {
          FcInit();
          std::unique_lock lock(m_mutex);
          m_changed.wait(lock, [this] { return m_next != Next::Wait; });
          if (m_next == Next::Fill) {
              lock.unlock();
              QFontDatabase::families();
              preferPlainFiles();
          }
      })
{
}

FontPreload::~FontPreload()
{
    finish();
}

void FontPreload::fillDatabase()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_next == Next::Wait)
            m_next = Next::Fill;
    }
    m_changed.notify_one();
}

void FontPreload::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_next == Next::Wait)
            m_next = Next::Stop;
    }
    m_changed.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}
