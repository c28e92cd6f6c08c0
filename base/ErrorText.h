#pragma once

#include <string>

// The system's text for the errno value err as a sentence: "No such file or
// directory."
std::string ErrorSentence(int err);
