// FakeMailTransport: a MailTransport that records every send and answers with
// a chosen status, reporting the SMTP steps a real dialogue would.
#pragma once

#include <functional>
#include <vector>

#include "platform/mail_transport.h"

namespace orvek::testing {

class FakeMailTransport : public platform::MailTransport {
public:
    struct Sent {
        platform::MailAccount account;
        platform::MailMessage message;
    };

    // What every send answers (OK unless set).
    platform::Status answer;
    std::vector<Sent> sent;
    // Run at every send before it answers (empty for nothing).
    std::function<void()> onSend;

    platform::Status send(const platform::MailAccount& account, const platform::MailMessage& message,
                          const platform::MailStepObserver& observer) override
    {
        sent.push_back({account, message});
        if (onSend)
            onSend();
        if (observer) {
            if (!account.user.empty())
                observer(platform::MailStep::kLogin);
            if (answer.ok()) {
                observer(platform::MailStep::kStartSends);
                observer(platform::MailStep::kSendTo);
                if (!message.cc.empty())
                    observer(platform::MailStep::kSendCc);
                observer(platform::MailStep::kSendData);
                observer(platform::MailStep::kLogout);
            }
        }
        return answer;
    }
};

} // namespace orvek::testing
