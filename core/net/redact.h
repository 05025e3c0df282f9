#pragma once

#include <QString>

// Hides an access token in a text meant for people (a log line, an error message): the raw
// token, its percent-encoded forms (either case of hex digits, with or without the characters
// that some encoders leave alone) and its form-encoded form (blanks as "+"), and the value of
// every "token=" parameter. The API client and the backend supervisor share it, so that a
// line the backend prints and an error the client shows are cleaned alike.
QString redactSecret(QString text, const QString &token);
