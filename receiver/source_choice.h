// Which of the runtime's sources we list and which one we connect to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "receiver/ndi_abi.h"

// Names that contain the product word, in record order; records without a name are skipped.
std::vector<std::string> ListHostSources(const NDIlib_source_t* records, uint32_t count);

// Sorts by unsigned bytes and removes repeats.
void SortAndDedupe(std::vector<std::string>& names);

// The automatic choice among `listed` (sorted): camera viewports only when any is listed, else plain viewports;
// the connected one is kept while it stays eligible. Returns an element of `listed`, or nullptr.
const std::string* AutomaticChoice(const std::vector<std::string>& listed, const std::string& currentName);

// The last record whose name equals `name`: of several equal records the last one wins.
const NDIlib_source_t* FindLastRecord(const NDIlib_source_t* records, uint32_t count, const std::string& name);

// Discovery runs when the request changed since the last one, or when it is due by the clock.
bool DiscoveryDue(const std::string& request, const std::string& lastRequest, int64_t now, int64_t nextDiscovery);
