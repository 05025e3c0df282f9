// Writes a generated state to a file: gen_state OUT [messages] [push]
// Used to refresh the fuzz target's seed corpus and to look at the benchmark's input.

#include "bench/support/state_generator.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: gen_state OUT [messages] [push]\n");
        return 2;
    }
    StateShape shape;
    if (args.size() > 2) {
        // A small state scales every list down with the messages.
        bool ok = false;
        const int messages = args.at(2).toInt(&ok);
        if (!ok || messages < 0) {
            std::fprintf(stderr, "gen_state: messages must be a count\n");
            return 2;
        }
        const double f = double(messages) / shape.messages;
        shape = {messages, qMax(1, int(shape.slots * f)), qMax(1, int(shape.sessions * f)), int(shape.planItems * f),
                 int(shape.approvals * f), int(shape.reviews * f), int(shape.knowledge * f), shape.seed};
    }
    const bool push = args.size() > 3 && args.at(3) == QLatin1String("push");
    QFile out(args.at(1));
    if (!out.open(QIODevice::WriteOnly) || out.write(push ? generateStatePush(shape) : generateStateJson(shape)) < 0) {
        std::fprintf(stderr, "gen_state: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
