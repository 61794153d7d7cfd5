#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/TypeValueArray.h"

// Drive records written out by hand, as the device-list build leaves them.
namespace mainwintest {

using Keys = std::vector<std::pair<std::string, std::string>>;

// A record of that BSD name ("BSD Name" set) with the keys given.
inline gTypeValueArray::Item Drive(const std::string& bsdName, const Keys& keys) {
  auto record = std::make_shared<gTypeValueClass>(String(bsdName));
  record->SetProperty("BSD Name", String(bsdName));
  for (const auto& [key, value] : keys) record->SetProperty(String(key), String(value));
  return record;
}

// A record whose "BSD Name" is missing; bagName only keeps it apart in the list.
inline gTypeValueArray::Item Nameless(const std::string& bagName, const Keys& keys) {
  auto record = std::make_shared<gTypeValueClass>(String(bagName));
  for (const auto& [key, value] : keys) record->SetProperty(String(key), String(value));
  return record;
}

inline std::shared_ptr<gTypeValueArray> ListOf(const std::vector<gTypeValueArray::Item>& records) {
  auto list = std::make_shared<gTypeValueArray>();
  for (const auto& record : records) list->AddItem(record);
  return list;
}

// An internal disk with an EFI partition and a mounted HFS volume, and an
// external disk with one unmounted HFS partition.
inline std::vector<gTypeValueArray::Item> TwoDisks() {
  return {
      Drive("disk0", {{"Whole", "Yes"},
                      {"Mounted", "false"},
                      {"Content", "GUID_partition_scheme"},
                      {"Size", "250059350016"},
                      {"Drive Title", "ModelA"}}),
      Drive("disk0s1", {{"Whole", "No"},
                        {"Mounted", "false"},
                        {"Content", "EFI"},
                        {"Size", "209715200"},
                        {"Drive Title", "ModelA"}}),
      Drive("disk0s2", {{"Whole", "No"},
                        {"Mounted", "true"},
                        {"Content", "Apple_HFS"},
                        {"Size", "249715376128"},
                        {"Drive Title", "ModelA"},
                        {"DisplayName", "Work"}}),
      Drive("disk1", {{"Whole", "Yes"},
                      {"Mounted", "false"},
                      {"Content", "FDisk_partition_scheme"},
                      {"Size", "80026361856"},
                      {"Drive Title", "ModelB"}}),
      Drive("disk1s1", {{"Whole", "No"},
                        {"Mounted", "false"},
                        {"Content", "Apple_HFS"},
                        {"Size", "79682387968"},
                        {"Drive Title", "ModelB"}}),
  };
}

}  // namespace mainwintest
