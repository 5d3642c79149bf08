#pragma once
// Runs code on a thread of its own with a large stack, while the caller waits: a program's
// procedures may recurse thousands of calls deep. What the code throws is thrown again here.
#include <functional>

namespace runtime {

void run_on_large_stack(const std::function<void()>& code);

} // namespace runtime
