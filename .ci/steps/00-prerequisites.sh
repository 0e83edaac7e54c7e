# The Debian packages the build and the checks need, installed when missing.
bash .ci/deps
