#pragma once

#include <QString>

// The reasons the system gives for a failed file operation, in the language of the
// messages they end (the interface's). The C library words them in the locale's
// language, which need not be the interface's: the common ones are given here in both.

// The interface language the reasons follow; English until set.
void SetReasonLanguage(bool russian);

// The reason for the error number, in the interface language when it is a common one.
QString SystemReason(int error);

// A reason as the C library or Qt worded it, in the interface language when it is a
// common one; any other reason as it is.
QString InInterfaceLanguage(const QString &reason);

// A reason of this system's own (not an error number's), in the interface language.
QString ReasonInInterfaceLanguage(const char *english, const char *russianUtf8);
