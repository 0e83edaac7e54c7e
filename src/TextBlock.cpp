#include "TextBlock.h"

#include "Platform.h"

TextBlock openTextBlock(std::FILE* out, bool exactBytes, std::size_t capacity) {
    TextBlock block;
    block.out = out;
    block.text = newBlock<char>(capacity);
    block.capacity = capacity;
    block.exactBytes = exactBytes;
    return block;
}

void flushText(TextBlock& block) {
    const bool written = block.exactBytes ? writeBytes(block.out, block.text.get(), block.size)
                                          : writeText(block.out, block.text.get(), block.size);
    if (!written) {
        block.failed = true;
    }
    block.size = 0;
}
