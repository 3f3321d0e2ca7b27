// A push button without text that shows one of its bitmap faces: up, down, or
// the grey faces while the List is empty.
#pragma once

#include <QPixmap>
#include <QPushButton>
#include <functional>

class BitmapButton : public QPushButton {
    Q_OBJECT
public:
    // `faceBase` names the face resources: faceBase + "U", "D" and, when
    // `hasGrey`, "G" (e.g. "ENCRYPT" -> ENCRYPTU, ENCRYPTD, ENCRYPTG).
    // The button's command id is `id` (also its "ctlId" property).
    BitmapButton(int id, const QString &faceBase, bool hasGrey, const QRect &geometry,
                 QWidget *parent);

    int id() const { return id_; }
    bool hasGreyFace() const { return hasGrey_; }
    bool isPressedFace() const { return pressed_; }

    // The face that the next paint shows.
    const QPixmap &currentFace() const;
    // A face resource by name ("ENCRYPTU"); null when there is none.
    static QPixmap loadFace(const QString &name);

    // Whether the List is empty (grey faces); asked at each paint.
    static void setListEmptyQuery(std::function<bool()> query);
    // Whether sound is on (click sound on press); asked at each press.
    static void setSoundQuery(std::function<bool()> query);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    int id_;
    bool hasGrey_;
    bool pressed_ = false;
    bool hasFocus_ = false;
    // The faces "U", "D", "G", each read when first shown: most are never needed
    // for the first paint, and reading them all cost the start.
    const QPixmap &face(int kind) const;
    QString faceBase_;
    mutable QPixmap faces_[3];
    mutable bool loaded_[3] = {};
};
