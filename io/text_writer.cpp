// tessel: dumps X2 BOB model files as commented text.
#include "io/text_writer.h"

namespace tessel {

// Finds a writer new room, or passes on a text too long for it, after committing earlier bytes so
// that the order holds.
void TDumpWriter::MakeRoom(std::size_t n) {
  Commit();
  if (block_ != nullptr) {
    begin_ = p_ = block_->Room(n);
    end_ = block_->bytes_.data() + block_->bytes_.size();
    return;
  }
  const std::int32_t room = out_->AppendRoom();
  if (room >= static_cast<std::int32_t>(n)) {
    begin_ = p_ = out_->WriteWindow(room);
    // Takes all the window has left, not just n, so that following pieces seldom come back here.
    end_ = begin_ + room;
    return;
  }
  begin_ = p_ = aside_text_;
  end_ = aside_text_ + kMaxRoom;
  aside_ = true;
}

void TDumpWriter::WriteLongText(std::string_view text) {
  Commit();
  if (block_ != nullptr) {
    std::memcpy(block_->Room(text.size()), text.data(), text.size());
    block_->used_ += text.size();
    return;
  }
  WriteText(*out_, text);
}

}  // namespace tessel
