#pragma once

// How an open begun without waiting stands: the port object's BeginOpen, and
// a TCP connect under way.
enum class OpenState { Connected, Pending, Failed };
