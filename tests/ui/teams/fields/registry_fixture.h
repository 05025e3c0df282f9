/*
 * Gives tests one fixed set of model providers and CLI profiles in two forms: JSON for the backend
 * to answer with, and records for code that takes lists directly. The records are built from the
 * same JSON, so both forms agree. serve wraps a list in the ok/result envelope and registers it
 * through setFault, and serveRegistries does so for the three list endpoints. Tests call it again
 * with other lists to change what the next load returns.
 */
#pragma once

// Model providers, agent CLI profiles and agent availability as the backend would list them,
// served by the test backend through canned answers of its list endpoints.

#include "core/model/records_registry.h"
#include "tests/support/test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace registry_fixture {

// The entries differ in what they leave out: openrouter has no Anthropic URL, and kimi-api has no
// name, models or default model.
inline QJsonArray providersJson() {
  return QJsonDocument::fromJson("["
        "{\"id\":\"deepseek\",\"name\":\"DeepSeek\",\"base_url\":\"https://api.deepseek.example/v1\","
        "\"anthropic_base_url\":\"https://api.deepseek.example/anthropic\",\"models\":[\"deepseek-chat\",\"deepseek-reasoner\"],"
        "\"default_model\":\"deepseek-chat\"},"
        "{\"id\":\"openrouter\",\"name\":\"OpenRouter\",\"base_url\":\"https://openrouter.example/api/v1\",\"models\":[\"gpt-x\",\"llama-y\"]},"
        "{\"id\":\"kimi-api\",\"base_url\":\"https://kimi.example/v1\",\"anthropic_base_url\":\"https://kimi.example/anthropic\"}"
        "]").array();
}

// iflow gives "installed" as a string, not a boolean, and has no name, so readers must cope with
// both.
inline QJsonArray clisJson() {
  return QJsonDocument::fromJson("["
        "{\"id\":\"qwen\",\"name\":\"Qwen Code\",\"vendor\":\"Alibaba\",\"installed\":true,\"command\":\"qwen\",\"models\":[\"qwen3-coder\",\"qwen3-max\"]},"
        "{\"id\":\"kimi\",\"name\":\"Kimi CLI\",\"installed\":false,\"command\":\"kimi\",\"install\":\"pip install kimi-cli\"},"
        "{\"id\":\"iflow\",\"command\":\"iflow\",\"installed\":\"yes\"}"
        "]").array();
}

template <typename Record> QList<Record> records(const QJsonArray &a) {
  QList<Record> out;
  for (const QJsonValue &v : a)
    out.append(Record(v.toObject()));
  return out;
}

inline QList<ApiProvider> providers() { return records<ApiProvider>(providersJson()); }
inline QList<CliProfile> clis() { return records<CliProfile>(clisJson()); }

// The backend answers `path` with this result until the faults are cleared.
inline bool serve(TestBackend &backend, const QString &path, const QJsonValue &result) {
  BackendFault f;
  f.path = path;
  f.method = QStringLiteral("POST");
  f.status = 200;
  f.body = QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("result"), result}})
               .toJson(QJsonDocument::Compact);
  return backend.setFault(f);
}

inline bool serveRegistries(TestBackend &backend, const QJsonArray &providers, const QJsonArray &clis,
                            const QJsonObject &available = {}) {
  // Stops at the first list that cannot be registered, leaving the earlier ones in place.
  return serve(backend, QStringLiteral("/api/providers/list"), providers) &&
         serve(backend, QStringLiteral("/api/clis/list"), clis) &&
         serve(backend, QStringLiteral("/api/agents/available"), available);
}

} // namespace registry_fixture
