#pragma once

#include <QString>

#include <functional>

// Where the lookup dialog's messages about a faulty lookup definition go. By default they are
// modal message boxes; a caller that must not block (a test, a headless run) installs a sink.
enum class LookupMessageKind {
    Plain, // a plain message box with one OK button
    Error, // an error-type message dialog with one OK button
};

using LookupMessageSink = std::function<void(LookupMessageKind kind, const QString &text)>;

// Installs `sink` and returns the one it replaces; an empty sink brings back the message boxes.
LookupMessageSink setLookupMessageSink(LookupMessageSink sink);

void ShowMessage(const QString &text);
void ShowErrorMessage(const QString &text);
