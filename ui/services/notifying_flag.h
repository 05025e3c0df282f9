#pragma once

#include <QObject>

// A process-wide boolean that others can read or listen to (the splash's "finished",
// the setup wizard's "open").
class NotifyingFlag : public QObject {
    Q_OBJECT
public:
    explicit NotifyingFlag(bool initial = false, QObject *parent = nullptr)
        : QObject(parent), current(initial)
    {
    }

    bool value() const { return current; }
    void set(bool v)
    {
        if (v == current)
            return;
        current = v;
        Q_EMIT changed(v);
    }

Q_SIGNALS:
    void changed(bool value);

private:
    bool current;
};
