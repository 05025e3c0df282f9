// Resident memory once a huge state has come and gone, in the real window (the shell on the
// chat tab, shown offscreen) fed through the controller's decoder thread as the socket feeds it:
//   push_rss_ratio      resident memory after one push of a 50,000-message state followed by 20
//                       pushes of the 5,000-message state, over that after the 20 pushes alone;
//   push_rss_huge_mb    the first figure, push_rss_plain_mb the second (both in MB), and
//   push_rss_huge_frame_mb  the size of the huge frame.
// Each case runs in a process of its own (this program again, with "--case huge" or "--case
// plain"), so that the two do not share a heap; VELQUORA_BENCH_ROUNDS (3) of each in turns,
// the figures their medians. Both end with the same second of idle event
// loop after the last push, the quiet moment a window has between pushes.
#include "bench/support/bench_loop.h"
#include "bench/support/bench_frames.h"
#include "bench/support/state_generator.h"
#include "core/app_controller.h"
#include "core/text/i18n.h"
#include "engine/plugins/settings_preferences_store.h"
#include "ui/kit/style.h"
#include "ui/shell/shell.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A frame as the socket hands it over: read just before it is received, gone right after.
QString frameFile(const QString &dir, int index)
{
    QFile f(dir + QStringLiteral("/frame-%1.json").arg(index));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no frame %d\n", index);
        std::exit(1);
    }
    return QString::fromUtf8(f.readAll());
}

// Frame 0 is the huge state, frames 1 to 20 the normal pushes (made by the parent process, so
// that making them leaves nothing in the measured heap).
double residentAfter(const QString &frames, bool huge)
{
    QTemporaryDir dir;
    SettingsPreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    prefs.setString(QStringLiteral("mode"), QStringLiteral("remote"));
    for (const QString &id : {QStringLiteral("home"), QStringLiteral("session")})
        prefs.setFlag(QStringLiteral("tour_shown_") + id, true);
    AppController app(&prefs, AppController::Services{});
    Shell window(&app);
    window.resize(1440, 900);
    window.show();
    app.setTab(QStringLiteral("chat"));
    run(200);

    if (huge) {
        receivePush(app, frameFile(frames, 0));
        run(100);
    }
    for (int i = 1; i <= 20; ++i)
        receivePush(app, frameFile(frames, i));
    run(1000);
    return residentMb();
}

bool writeFrame(const QString &dir, int index, const QString &frame)
{
    QFile f(dir + QStringLiteral("/frame-%1.json").arg(index));
    return f.open(QIODevice::WriteOnly) && f.write(frame.toUtf8()) >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--case")) {
        I18n::load();
        ThemeManager::instance().applyTo(&qapp);
        std::printf("%.3f\n", residentAfter(args.at(3), args.at(2) == QLatin1String("huge")));
        return 0;
    }
    QTemporaryDir frames;
    StateShape hugeShape;
    hugeShape.messages = 50000;
    const QString hugeFrame = stateFrame(generateState(hugeShape));
    const QJsonObject base = generateState(StateShape{});
    bool written = writeFrame(frames.path(), 0, hugeFrame);
    for (int i = 1; i <= 20; ++i)
        written = written && writeFrame(frames.path(), i, stateFrame(withMoreMessages(base, i - 1)));
    if (!written) {
        std::fprintf(stderr, "the frames could not be written\n");
        return 1;
    }
    const auto measure = [&](const QString &which) {
        return figureOfChild({QStringLiteral("--case"), which, frames.path()}, 300000);
    };
    // Cases in turns, each first every other round; medians, so that one run the machine's
    // other work pushed up or down does not decide the figure.
    std::vector<double> plains, huges;
    const int rounds = benchRounds(3);
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) {
            huges.push_back(measure(QStringLiteral("huge")));
            plains.push_back(measure(QStringLiteral("plain")));
        } else {
            plains.push_back(measure(QStringLiteral("plain")));
            huges.push_back(measure(QStringLiteral("huge")));
        }
    }
    const double plain = median(plains);
    const double huge = median(huges);
    std::printf("push_rss_ratio: %.3f\n", huge / std::max(plain, 1e-6));
    std::printf("push_rss_huge_mb: %.1f\n", huge);
    std::printf("push_rss_plain_mb: %.1f\n", plain);
    std::printf("push_rss_huge_frame_mb: %.1f\n", double(hugeFrame.toUtf8().size()) / (1024.0 * 1024.0));
    return 0;
}
