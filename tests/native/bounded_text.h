// Runs a function that writes terminated text into a buffer of a given size, in a larger
// buffer filled beforehand, and checks that it wrote nothing past the size it was given and
// terminated the text within it.
#ifndef FRAGSCOPE_TEST_BOUNDED_TEXT_H
#define FRAGSCOPE_TEST_BOUNDED_TEXT_H

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

template <typename Write>
std::string writtenWithin(size_t size, Write write) {
    std::vector<char> buffer(size + 8, 'X');
    write(buffer.data(), size);
    EXPECT_EQ('X', buffer[size]) << "wrote past the buffer";
    EXPECT_LT(strnlen(buffer.data(), buffer.size()), size);
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

#endif
