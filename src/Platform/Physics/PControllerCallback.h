#pragma once

class CPhysController;

// The one operation through which the simulator calls a body's controller: before each step
// whose number is a multiple of the controller's period, with the step's time in seconds. The
// callback reads the body through the controller and sets the controller's force and torque,
// which the simulator applies in that step. It may create and free bodies; a body it frees is
// freed when the step ends.
class CPControllerCallback {
public:
    virtual void OnPhysicsStep(CPhysController* controller, float timeStep) = 0;

protected:
    ~CPControllerCallback() = default;
};
