// QorCommonDataman: the chart data manager whose configured indicators are
// computed on the client. For the calc names that the chart's indicators
// list it keeps one per-bar calculation unit each (null under a name no
// unit class has), sends the units' today requests as kind 303 (each
// distinct text once per rebuild, with the main security put into "{obj}"
// and "{shortobj}"), hands the answers to the units, and assembles every
// configured indicator's lines from its units' lines instead of asking the
// server.
//
// Units are rebuilt when the indicators or the main security change; the
// old units' requests are cancelled first. unitRequests holds the sequence
// numbers of the unit requests (the records themselves are freed when a
// one-shot request is answered).
//
// A code that fails the request-value check sends nothing for the units
// (one log line). A text without "response_times=" is one-shot; one whose
// value ends the text (no "&" after it) counts 0 answers, as the key reads.
//
// Threads: the UI thread only, like the base.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "plugin_view/chart_data/dataman.h"

namespace qor_chart {

class ICalculateUnit;

class QorCommonDataman : public QorDataman {
 public:
  QorCommonDataman();
  explicit QorCommonDataman(bool loadLibrary);
  ~QorCommonDataman() override;

  // The units are rebuilt for the list (when there is a main security),
  // then what the base does. A list with a name that fails the value check
  // changes nothing.
  void SetIndices(const std::vector<IndiceTitle>& titles) override;
  // A configured indicator is assembled (and computed), not requested.
  void RequestIndiceData(int period, const std::string& code, const IndiceTitle& title) override;
  void OnMainObject(const std::string& code) override;
  // Every configured indicator is computed and assembled again.
  void OnSeriesGrown() override;
  // Unit answers (kinds 301 to 303) to the units that accept them, then
  // every configured indicator assembled, then the base's parse.
  void OnData(const PendingRequest& request, table_t* table) override;
  // Only indicators that are not configured are asked for.
  void QueryIndice(const std::string& name) override;

  // The title's result lines from the units of its outputs (line i empty,
  // offset 0, for an output without a unit); the outputs' descriptions take
  // the units'. With compute, each unit computes first.
  void AssembleIndicator(bool compute, const IndiceTitle& title);
  // Cancels the unit requests still pending; forgets the texts sent.
  void CancelUnitRequests();
  void DestroyUnits();

  std::list<int32_t> unitRequests;               // sequence numbers
  std::map<std::string, ICalculateUnit*> units;  // owned; null without a class
  std::list<std::string> sentRequests;

 protected:
  // The calc names of the list's indicators, each once, ascending.
  std::vector<std::string> CollectCalcNames(const std::vector<IndiceTitle>& titles) const;
  void BuildUnits(const std::vector<IndiceTitle>& titles);
  // The text with the main security substituted, sent unless sent already.
  void SendUnitRequest(const std::string& tag, const std::string& text);
};

}  // namespace qor_chart
