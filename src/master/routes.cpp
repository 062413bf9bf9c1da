// The master data's routes, each bound by the module that serves it.
#include "master/routes.h"

#include "master/accounts.h"
#include "master/church_profile.h"
#include "master/members.h"

namespace selvane {

void bind_master_routes(RouteBinder& r) {
    bind_account_routes(r);
    bind_member_routes(r);
    bind_church_routes(r);
}

}  // namespace selvane
