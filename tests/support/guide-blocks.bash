# SPDX-License-Identifier: MIT
# Reading docs/DEPLOY.md in the tests that run its steps
# (tests/share/guide_two_users_share.sh, tests/mail/internet_mail.sh), so
# that guide and tests cannot part: the caller sets $guide to its path.

# The Nth indented block of the section "## HEADING", its indent removed.
guide_block() { # HEADING N
    awk -v heading="## $1" -v want="$2" '
        /^## / { inside = ($0 == heading); inblock = 0; next }
        !inside { next }
        /^    / { if (!inblock) { inblock = 1; n++ } if (n == want) print substr($0, 5); next }
        /^$/ { next }
        { inblock = 0 }
    ' "$guide"
}
