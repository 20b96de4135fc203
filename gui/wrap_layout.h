#pragma once
// A row of widgets that continues on a new line when the width runs out, so
// that a narrow window shows every caption whole instead of cutting them.
#include <QLayout>
#include <QList>

namespace spk::gui {

class WrapLayout : public QLayout {
 public:
  explicit WrapLayout(QWidget* parent = nullptr, int hSpacing = 12, int vSpacing = 4);
  ~WrapLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in rows within rect (or only measures); the height used.
  int arrange(const QRect& rect, bool place) const;
  QList<QLayoutItem*> items_;
  int hSpacing_, vSpacing_;
};

}  // namespace spk::gui
