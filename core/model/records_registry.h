#pragma once

// What the backend knows how to run: agent command-line tools and model providers.

#include "core/model/json_record.h"

#include <QMap>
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
    // Every key and value of "env" as text.
    QMap<QString, QString> env() const;
    QString output() const;
    QString mcpKind() const;
    QString mcpPath() const;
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
