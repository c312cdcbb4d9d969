#pragma once
// A fake file-dialog layer for tests: answers come from a queue, requests are recorded.
//
// What it gives: any sequence of chosen paths, cancels and failures; the filters and
// suggested names each request carried. What it does not: windows or a user.
#include <deque>
#include <string>
#include <vector>

#include "platform/file_dialog.h"

namespace quivertane {

class FakeFileDialogs final : public FileDialogs {
 public:
  // One request as a command made it.
  struct Request {
    std::string kind;  // "open", "save" or "folder"
    FileFilter filter;
    std::string default_name;
  };

  // Queues the next answer; with an empty queue every dialog is cancelled.
  void push(DialogResult answer) { answers_.push_back(std::move(answer)); }
  void push_path(std::filesystem::path p) { push(DialogResult::chosen(std::move(p))); }
  const std::vector<Request>& requests() const { return requests_; }

  DialogResult open_file(const FileFilter& filter) override { return answer({"open", filter, {}}); }
  DialogResult save_file(const FileFilter& filter, const std::string& default_name) override {
    return answer({"save", filter, default_name});
  }
  DialogResult pick_folder() override { return answer({"folder", {}, {}}); }

 private:
  DialogResult answer(Request r) {
    requests_.push_back(std::move(r));
    if (answers_.empty()) return DialogResult::cancelled();
    DialogResult a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }
  std::deque<DialogResult> answers_;
  std::vector<Request> requests_;
};

}  // namespace quivertane
