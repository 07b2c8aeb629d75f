#pragma once
// Connects the program to a simulated device as a user would in the Comm Window: the first port
// listed (the benchmark makes the device the only one), the baud rate given, the first model.

#include <cstdint>

// False where the program did not connect.
bool connectAt(std::uint32_t baud);
