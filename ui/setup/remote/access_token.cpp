/*
 * Creates and checks access tokens, tells whether the local backend can take a new one, and words
 * the texts around such a change. Both checks return nullopt for no objection and otherwise a
 * translated reason to show.
 */
#include "ui/setup/remote/access_token.h"

#include "core/app_controller.h"
#include "core/backend/local_backend.h"
#include "core/model/dashboard_state.h"
#include "core/text/i18n.h"
#include "ui/kit/plain_text.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace AccessToken {

// Leaves out l, o, I, O, 0 and 1, which are easily confused when copied by hand; 56 characters
// remain.
QString alphabet() {
  return QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
}

QString generate() {
  const QString chars = alphabet();
  QString out;
  out.reserve(generatedLength);
  // Draws from the operating system's generator, not a seeded sequence. The bound is exclusive, so
  // the index runs from 0 to 55.
  QRandomGenerator *rng = QRandomGenerator::system();
  for (int i = 0; i < generatedLength; ++i)
    out.append(chars.at(int(rng->bounded(quint32(chars.size())))));
  return out;
}

std::optional<QString> typedProblem(const QString &token) {
  // An empty field is no problem here, so it gets no length complaint.
  if (token.isEmpty())
    return std::nullopt;
  // Runs before the length test, so a short token that also breaks this rule shows this message.
  if (const auto problem = AppController::tokenProblem(token))
    return problem;
  if (token.size() < minTypedLength)
    return ::tr(QStringLiteral("An access token needs at least {n} characters"),
                {{QStringLiteral("n"), minTypedLength}});
  return std::nullopt;
}

std::optional<QString> changeRefused(const AppController &app) {
  if (app.mode() != ConnMode::Local)
    return ::tr(QStringLiteral(
        "This app is connected to a remote server: its access token is set where that server runs."));
  const BackendStatus status = app.backend()->status();
  if (status == BackendStatus::External)
    return ::tr(QStringLiteral("The backend on this port was started outside this app, so the app cannot restart it "
                               "with a new token. Stop it, or set its token where it was started."));
  // Refuses only when all three fail: a child process, or a status of Running or Starting, is
  // enough to go on.
  if (!app.backend()->hasChild() && status != BackendStatus::Running && status != BackendStatus::Starting)
    return ::tr(QStringLiteral("The local backend is not running; start it from Connection first."));
  return std::nullopt;
}

} // namespace AccessToken

QString maskedLink(const QString &link) {
  // Matches up to the next &, so "token=abc&x=1" keeps "&x=1". The six bullets are fixed and do
  // not reveal the token's length.
  static const QRegularExpression re(QStringLiteral("token=[^&]+"));
  QString out = link;
  out.replace(re, QStringLiteral("token=") + QString(6, QChar(0x2022)));
  return out;
}

QString restartConsequence(const AppController &app) {
  QStringList names;
  // Only online agents of the state held now can be named; without a state or such agents the
  // general text is used.
  if (const auto &state = app.state()) {
    for (const Slot &slot : state->slots())
      if (slot.online())
        names.append(inlineName(slot.name()));
  }
  if (names.isEmpty())
    return ::tr(QStringLiteral("The backend restarts. Agents running in any session stop with it; resume their "
                               "session afterwards."));
  return ::tr(QStringLiteral("The backend restarts and these running agents stop with it: {names}. Agents of other "
                             "sessions stop too; resume their session afterwards."),
              {{QStringLiteral("names"), names.join(QStringLiteral(", "))}});
}
