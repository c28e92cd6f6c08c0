#pragma once

#include <string>

// The system's text for the errno value err as a sentence: "No such file or
// directory."; a full disk and a read-only one in words of our own.
std::string ErrorSentence(int err);
