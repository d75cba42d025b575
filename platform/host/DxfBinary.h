#pragma once
// Binary DXF: after its sentinel, groups of a code (two bytes from release 13 on; one byte before it,
// 255 leading a two-byte code) and a value whose form the code's range gives.

#include <QByteArrayView>

#include <cstddef>
#include <string>
#include <vector>

namespace host {

bool IsBinaryDxf(QByteArrayView bytes);

// One group: its code and where its value lies in the text.
struct BinaryDxfGroup {
    int code;
    std::size_t offset, size;
};

// The groups of a binary file with their values as a text file holds them: numbers as the host writes
// them, binary chunks in hexadecimal, line breaks in texts as \U+000A. Raises ErrFile where the bytes
// end inside a group.
void ReadBinaryDxf(QByteArrayView bytes, std::string& values, std::vector<BinaryDxfGroup>& groups);

} // namespace host
