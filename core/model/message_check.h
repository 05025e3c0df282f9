#pragma once

#include "core/model/message_facts.h"

#include <simdjson.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// New messages of a state push, checked instead of decoded: the chat and the notifier read a
// few keys of every message, a view decodes only the messages it shows. Checked means that
// QJsonDocument, given the same bytes inside the state, would accept them and give the values
// read here; anything unsure (a number QJsonDocument might read otherwise, deep nesting) fails
// the check, and the caller decodes the messages as usual.
//
// `messages` are the bytes of message objects; `parser` is reused between calls. The messages
// keep one copy of all their bytes between them. Null when any of them fails the check.
std::optional<std::vector<std::shared_ptr<const MessageSource>>>
checkMessages(const std::vector<std::string_view> &messages, simdjson::ondemand::parser &parser);

// Whether QJsonDocument accepts a number token (as it stands in JSON, nothing around it).
bool jsonDocumentAcceptsNumber(std::string_view token);
