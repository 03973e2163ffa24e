// Splits a fuzz input into texts at its zero bytes, each in a heap block of exactly its
// length plus the terminator, so a read past any of them is caught.
#ifndef FRAGSCOPE_FUZZ_FIELDS_H
#define FRAGSCOPE_FUZZ_FIELDS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

class FuzzFields {
public:
    FuzzFields(const uint8_t* data, size_t size, size_t count) {
        size_t start = 0;
        for (size_t i = 0; i < count; i++) {
            size_t end = start;
            while (end < size && data[end] != 0) end++;
            size_t length = start < size ? end - start : 0;
            std::unique_ptr<char[]> text(new char[length + 1]);
            if (length != 0) memcpy(text.get(), data + start, length);
            text[length] = '\0';
            texts_.push_back(std::move(text));
            start = end + 1;
        }
    }
    const char* operator[](size_t i) const { return texts_[i].get(); }
    size_t count() const { return texts_.size(); }

private:
    std::vector<std::unique_ptr<char[]>> texts_;
};

#endif
