/*
 * Forwards each public operation to the one detail::Session the object owns, which holds all the
 * state of a run. RunPageFile shows the order the operations are meant for: read the description,
 * Start, the steps, Finish, then the records. Its exit code comes from the session's reports,
 * which gather as the run goes on.
 */
#include "sim/browser/browser.h"

#include "sim/browser/session_internal.h"

namespace sim_browser {

Browser::Browser(PageDescription page, std::string out_dir)
    : session_(std::make_unique<detail::Session>(std::move(page), std::move(out_dir))) {}

// Defaulted here rather than in the header because unique_ptr needs the complete Session to delete
// it.
Browser::~Browser() = default;

bool Browser::Start() { return session_->Start(); }
bool Browser::RunSteps() { return session_->RunSteps(); }
bool Browser::RunStep(const Step& step) { return session_->RunStep(step); }
void Browser::Finish() { session_->Finish(); }
bool Browser::WriteRecords() { return session_->WriteRecords(); }
bool Browser::ok() const { return session_->Reports().empty(); }
std::vector<std::string> Browser::reports() const { return session_->Reports(); }
Json::Value Browser::results() const { return session_->Results(); }

Json::Value Browser::callbacks() const { return session_->CallbacksJson(); }

bool Browser::Call(const std::string& embed, const std::string& method, const Json::Value& args,
                   Json::Value* result) {
  return session_->Call(embed, method, args, result);
}

npapi::NPObject* Browser::ScriptableObject(const std::string& embed) {
  detail::EmbedState* e = session_->EmbedNamed(embed);
  // An unknown name and an embed that is no longer alive both give null, and Scriptable is not
  // reached for either.
  return e && e->alive ? session_->Scriptable(*e) : nullptr;
}

win::HWND Browser::PageWindow(const std::string& embed) const {
  detail::EmbedState* e = session_->EmbedNamed(embed);
  return e && e->alive ? e->hwnd : nullptr;
}

win::HWND Browser::BrowserWindow() const { return session_->frame(); }

npapi::NPIdentifier Browser::Identifier(const std::string& name) { return session_->Identifier(name); }

int RunPageFile(const std::string& page_path, const std::string& out_dir, std::ostream& err) {
  PageDescription page;
  std::string error;
  if (!LoadPage(page_path, &page, &error)) {
    err << "sim-browser: " << page_path << ": " << error << "\n";
    return 2;
  }
  Browser browser(std::move(page), out_dir);
  // A failed Start skips the steps only; Finish and the records still follow.
  if (browser.Start()) browser.RunSteps();
  browser.Finish();
  if (!browser.WriteRecords()) err << "sim-browser: cannot write the records in " << out_dir << "\n";
  // Read after Finish, so that a leak reported at shutdown also turns the exit code into 1.
  std::vector<std::string> reports = browser.reports();
  for (const std::string& r : reports) err << "sim-browser: " << r << "\n";
  return reports.empty() ? 0 : 1;
}

}  // namespace sim_browser
