#pragma once

// What the backend knows how to run: agent command-line tools and model providers.

#include "core/model/json_record.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An agent command-line tool. A profile over an empty object is valid and gives every
// default (the controller's fallback when the list is empty).
// Read directly: "id", "vendor", "builtin", "installed", "verified".
class CliProfile : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    // "name", else "id", else "".
    QString name() const;
    QString command() const;
    // The install hint.
    QString install() const;
    QStringList args() const;
    QStringList modelArgs() const;
    QStringList models() const;
    QStringList stateDirs() const;
    // Every key and value of "env" as text: in the order the answer wrote them when that is
    // known (setEnvOrder), else by name.
    QList<QPair<QString, QString>> env() const;
    // The written order of "env"'s keys, read from the answer's text by whoever loaded the
    // profile: the decoded object has them sorted.
    void setEnvOrder(QStringList keys) { m_envOrder = std::move(keys); }
    QString output() const;
    QString mcpKind() const;
    QString mcpPath() const;

private:
    QStringList m_envOrder;
};

// An OpenAI-compatible model provider. Read directly: "base_url", "anthropic_base_url",
// "default_model", "api_key_hint", "input_price", "output_price", "context_tokens",
// "extra_body".
class ApiProvider : public JsonRecord
{
public:
    using JsonRecord::JsonRecord;

    QString id() const;
    // "name", else "id", else "".
    QString name() const;
    QStringList models() const;
};
