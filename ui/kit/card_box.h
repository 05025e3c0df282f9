#pragma once

#include "ui/kit/themed_widget.h"

#include <QMargins>

class TourKey;

// A titled card: ornament, title and an optional trailing view above a bordered body.
class CardBox : public ThemedWidget {
  Q_OBJECT
public:
  // `tourKey`, when given, marks this card for the onboarding tours.
  CardBox(const QString &title, QWidget *trailing, QWidget *body, const QMargins &padding = {14, 12, 14, 12},
          TourKey *tourKey = nullptr, QWidget *parent = nullptr);
  QWidget *body() const { return m_body; }

protected:
  void paintEvent(QPaintEvent *) override;

private:
  QWidget *m_header;
  QWidget *m_body;
};
