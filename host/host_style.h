#pragma once

#include <QProxyStyle>

// The platform's style with one change: the chevron of the menu bar's overflow button is drawn
// here. The stock one is read from an image file, and reading the first image file makes the
// image reader look through (and load) every image-format plug-in; the menu bar asks for it
// when it is made, which is before the window's first frame.
class HostStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps `base` (taken over), by default the platform's style.
    explicit HostStyle(QStyle *base = nullptr);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
