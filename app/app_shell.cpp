/*
 * Builds a placeholder widget with one centred status label, then asks the host over a method
 * channel for its font families and keeps the answer for later readers.
 */
#include "app/app_shell.h"

#include "core/i18n.h"
#include "engine/engine_host.h"
#include "engine/method_channel.h"

#include <QLabel>
#include <QVBoxLayout>

// `host` must not be null: its messenger is fetched here, before the body runs.
AppShell::AppShell(EngineHost *host, QWidget *parent)
    : QWidget(parent),
      m_host(host),
      m_fontsChannel(std::make_unique<MethodChannel>(host->messenger(), QStringLiteral("velquora/fonts"))),
      m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("appShell"));
    auto *layout = new QVBoxLayout(this);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setText(::tr("Velquora is not connected."));
    m_status->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_status);
    loadAvailableFonts();
}

// Defaulted here because the header only forward-declares MethodChannel, and unique_ptr needs the
// complete type to delete it.
AppShell::~AppShell() = default;

void AppShell::loadAvailableFonts()
{
    m_fontsChannel->invokeMethod(QStringLiteral("families"), {}, [this](const MethodResponse &response) {
        // A missing or failed answer means "no list"; the screens then keep their own fonts.
        if (!response.isSuccess())
            return;
        // A value that can't convert to a string list gives an empty list, the same as no answer.
        m_fonts = response.value.toStringList();
    });
}
