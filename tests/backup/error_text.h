#pragma once

#include <string>

namespace ruvex::test {

// The message of the `Exception` that `call` throws, or "no error"; an
// exception of another type fails the test by escaping.
template <typename Exception, typename Call> std::string error_text(Call call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace ruvex::test
