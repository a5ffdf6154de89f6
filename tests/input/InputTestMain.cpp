#include "InputTestSupport.h"

// The services start once for the executable, as the program starts them once.
[[maybe_unused]] static ::testing::Environment* const kServices =
    ::testing::AddGlobalTestEnvironment(new InputTest::Environment());
