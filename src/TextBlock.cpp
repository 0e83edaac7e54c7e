/*
 * Sets up a text block and passes what it gathers to its sink.
 */
#include "TextBlock.h"

namespace vantrel::core {

TextBlock openTextBlock(const Sink& out, std::size_t capacity) {
    TextBlock block;
    block.out = out;
    block.text = newBlock<char>(capacity);
    block.capacity = capacity;
    return block;
}

void flushText(TextBlock& block) {
    if (!block.failed && block.size > 0 &&
        block.out.write(block.out.user, block.text.get(), block.size) != 0) {
        block.failed = true;
    }
    // Emptied after a failure too, so that later puts still fit.
    block.size = 0;
}

}  // namespace vantrel::core
