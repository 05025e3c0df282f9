#pragma once

#include "ui/onboarding/tour_controller.h"

#include <QPointer>

#include <functional>
#include <memory>

class AppController;

// The tours' view of the workspace, read from the application controller: the connection
// mode, whether the state names a session, the selected tab and the "tours reset" request.
class ControllerTourShell : public TourShell {
public:
    // openWizard opens the first-run setup wizard and calls its argument once it has closed;
    // while there is no wizard it is left empty and the tours go on at once.
    explicit ControllerTourShell(AppController &app, std::function<void(std::function<void()>)> openWizard = {});

    bool isLocalMode() const override;
    bool hasSession() const override;
    QString currentTab() const override;
    bool takeToursReset() override;
    void showSetupWizard(std::function<void()> closed) override;

private:
    AppController &app;
    std::function<void(std::function<void()>)> openWizard;
    // The request is cleared after the build that saw it: clearing notifies, and a
    // notification in the middle of a build would start that build's triggers again.
    std::shared_ptr<bool> clearing = std::make_shared<bool>(false);
};
