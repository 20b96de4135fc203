#pragma once
// The state of one window as the core sees it: each control by its object name
// with caption, enabled, visible and an optional background colour. Views copy
// it onto the widgets of the same object names.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace spk {

struct ControlState {
  std::string caption;
  bool enabled = true;
  bool visible = true;
  std::optional<std::uint32_t> backColour;  // 0xRRGGBB
  std::optional<std::uint32_t> foreColour;  // text colour, 0xRRGGBB
};

struct FormModel {
  std::string title;
  bool visible = false;
  bool enabled = true;
  std::map<std::string, ControlState> controls;

  // Writing: the control is added when the model does not hold it yet.
  ControlState& operator[](const std::string& name) { return controls[name]; }
  // Reading never adds a control: a name the model does not hold reads as
  // null (find) or as a control in its default state (get).
  const ControlState* find(const std::string& name) const {
    const auto it = controls.find(name);
    return it == controls.end() ? nullptr : &it->second;
  }
  const ControlState& get(const std::string& name) const {
    static const ControlState absent;
    const ControlState* c = find(name);
    return c ? *c : absent;
  }
  const ControlState& at(const std::string& name) const { return controls.at(name); }
  const std::string& caption(const std::string& name) const { return controls.at(name).caption; }
  void setCaption(const std::string& name, std::string text) { controls[name].caption = std::move(text); }
};

}  // namespace spk
