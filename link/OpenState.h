#pragma once

// How an open begun without waiting stands: a link's open, and a TCP connect
// under way.
enum class OpenState { Connected, Pending, Failed };
