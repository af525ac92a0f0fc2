// Link controls: light hit-testable items an owner draws into its own
// surface without panels. A QorControlContainer holds QorLinkControls
// items, draws those of the two known kinds (check box, text link) and
// hands an action at a point to the first item added whose rectangle holds
// the point. Each item reacts only to the action value it was made with;
// SendQorCommand is the hook a derived item overrides to act. Colours,
// fonts and images are names of the current style. The owner and the clip
// rectangle are borrowed. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mfc/dc.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/string.h"
#include "qor_skin_export.h"

class IQorObject;

namespace qor_skin {

class QorControlOption {
 public:
  // The kind of user action; its values are the owner's.
  enum CMDTYPE : int32_t {};
};

class QOR_SKIN_API QorLinkControls {
 public:
  enum Kind { kOther = 0, kCheckBox = 1, kTextLink = 2 };

  QorLinkControls() = default;
  virtual ~QorLinkControls() = default;
  QorLinkControls(const QorLinkControls&) = delete;
  QorLinkControls& operator=(const QorLinkControls&) = delete;

  virtual void OnDraw(mfc::CDC*) {}
  virtual void OnCommand(QorControlOption::CMDTYPE) {}
  virtual void SendQorCommand() {}

  mfc::CString text;
  mfc::CString image_name, clicked_image_name;
  mfc::CString font_name, clicked_font_name;
  mfc::CString color_name, clicked_color_name;
  mfc::CRect* clip = nullptr;
  mfc::CRect rect;
  int kind = kOther;
  QorControlOption::CMDTYPE trigger{};
  bool state = false;  // checked, or clicked
  bool image_mode = false;
  int value = 0;
  IQorObject* owner = nullptr;
};

class QOR_SKIN_API QorCheckBox : public QorLinkControls {
 public:
  QorCheckBox(IQorObject* owner, mfc::CRect* clip, mfc::CRect rect, mfc::CString text,
              mfc::CString& font_name, mfc::CString& colour_name, QorControlOption::CMDTYPE trigger,
              int value);
  void OnDraw(mfc::CDC* dc) override;
  void OnCommand(QorControlOption::CMDTYPE action) override;
};

class QOR_SKIN_API QorTextLink : public QorLinkControls {
 public:
  QorTextLink(IQorObject* owner, mfc::CRect* clip, mfc::CRect rect, mfc::CString text,
              mfc::CString& font_name, mfc::CString& clicked_font_name, mfc::CString& colour_name,
              mfc::CString& clicked_colour_name, QorControlOption::CMDTYPE trigger, int value);
  // An image link: the image, then the clicked image.
  QorTextLink(IQorObject* owner, mfc::CRect* clip, mfc::CRect rect, mfc::CString image_name,
              mfc::CString clicked_image_name, QorControlOption::CMDTYPE trigger, int value);
  void OnDraw(mfc::CDC* dc) override;
  void OnCommand(QorControlOption::CMDTYPE action) override;
};

class QOR_SKIN_API QorControlContainer {
 public:
  QorControlContainer() = default;
  // Frees the list only: items are deleted by RemoveAll.
  virtual ~QorControlContainer() = default;
  QorControlContainer(const QorControlContainer&) = delete;
  QorControlContainer& operator=(const QorControlContainer&) = delete;

  virtual void OnDraw(mfc::CDC* dc);
  void AddControls(QorLinkControls* item) { items_.push_back(item); }
  void RemoveAll();
  void OnPoint(mfc::CPoint p, QorControlOption::CMDTYPE action);
  const std::vector<QorLinkControls*>& Items() const { return items_; }

 private:
  std::vector<QorLinkControls*> items_;
};

}  // namespace qor_skin
